#include "command_line/visivel.h"

namespace {

void Hex(std::string &r, unsigned char c) {
  constexpr char kDigitos[] = "0123456789abcdef";
  r += kDigitos[c >> 4];
  r += kDigitos[c & 0x0F];
}

}  // namespace

std::string Visivel(std::string_view utf8) {
  std::string r;
  r.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 || c == 0x7F) {
      r += "\\x";
      Hex(r, c);
    } else if (c == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      r += "\\u00";
      Hex(r, static_cast<unsigned char>(utf8[++i]));
    } else {
      r += static_cast<char>(c);
    }
  }
  return r;
}
