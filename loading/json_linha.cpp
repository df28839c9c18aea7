#include "loading/json_linha.h"

#include <nlohmann/json.hpp>
#include <string_view>

namespace carga {

std::string JsonEmLinha(const nlohmann::json &valor) {
  std::string texto = valor.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // In the dump a raw E2 80 A8/A9 can only be U+2028/U+2029 inside a text, where the escape
  // means the same character.
  constexpr std::string_view kInicio = "\xE2\x80";
  for (size_t i = texto.find(kInicio); i != std::string::npos; i = texto.find(kInicio, i + 1)) {
    if (i + 2 >= texto.size()) break;
    const char ultimo = texto[i + 2];
    if (ultimo != '\xA8' && ultimo != '\xA9') continue;
    texto.replace(i, 3, ultimo == '\xA8' ? "\\u2028" : "\\u2029");
  }
  return texto;
}

}  // namespace carga
