// Elsewhere than on Windows a maker's library goes on LD_LIBRARY_PATH, which the lookup searches
// before the stand-in: nothing is passed over.
#include "printer_link/fabricante.h"

namespace ecf {

std::string DllDoFabricanteEmOutroLugar() {
  return {};
}

}  // namespace ecf
