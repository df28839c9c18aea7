// The sentence about a maker's library passed over, the same on every system.
#include "printer_link/fabricante.h"

#include "printer_link/ligacao.h"
#include "printer_link/texto.h"

namespace ecf {

std::u16string AvisoDllDoFabricante() {
  const std::string outra = DllDoFabricanteEmOutroLugar();
  if (outra.empty()) return {};
  return DeUtf8(" A biblioteca usada foi a substituta que acompanha o programa (" +
                CaminhoBiblioteca() + "), e há uma " + NomeBiblioteca() + " do fabricante em " +
                outra + ": reinstale o leiaute-cheque, que então a usa, ou apague a substituta.");
}

}  // namespace ecf
