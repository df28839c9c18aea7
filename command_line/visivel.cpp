#include "command_line/visivel.h"

#include <cstdio>

std::string Visivel(std::string_view utf8) {
  std::string r;
  r.reserve(utf8.size());
  char escape[8];
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      r += escape;
    } else if (c == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      std::snprintf(escape, sizeof escape, "\\u00%02x", static_cast<unsigned char>(utf8[++i]));
      r += escape;
    } else {
      r += static_cast<char>(c);
    }
  }
  return r;
}
