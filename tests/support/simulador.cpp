/*
 * Escapes bytes for the simulator's records: printable ASCII other than the backslash stays, and
 * any other byte becomes \xNN, so 0xC7 gives \xc7.
 */
#include "tests/support/simulador.h"

std::string Escapado(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b <= 0x7e && b != '\\') {
      s.push_back(c);
    } else {
      s += "\\x";
      s.push_back(kHex[b / 16]);
      s.push_back(kHex[b % 16]);
    }
  }
  return s;
}
