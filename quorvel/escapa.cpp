/*
 * Writes printable ASCII as itself and every other byte, backslash included, as \xHH, so each
 * backslash starts an escape and any byte reads back.
 */
#include "quorvel/escapa.h"

namespace quorvel {

std::string Escapa(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  s.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b <= 0x7E && b != '\\') {
      s.push_back(c);
    } else {
      s += "\\x";
      s.push_back(kHex[b >> 4]);
      s.push_back(kHex[b & 0xF]);
    }
  }
  return s;
}

}  // namespace quorvel
