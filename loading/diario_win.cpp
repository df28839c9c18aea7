// Windows keeps no system journal for us: each user's own log is the trail there.
#include <vector>

#include "diario_envio.h"
#include "loading/diario.h"

namespace carga::diario {

std::string EnviaCampos(const std::vector<std::string> &) {
  return "";
}

bool Suportado() {
  return false;
}

Leitura Ultimas(size_t) {
  return {};
}

}  // namespace carga::diario
