#include "command_line/visivel.h"

#include <cstdint>

namespace linha_comando {

namespace {

void Hex(std::string &r, uint32_t valor, int digitos) {
  constexpr char kDigitos[] = "0123456789abcdef";
  for (int d = digitos - 1; d >= 0; --d) r += kDigitos[(valor >> (4 * d)) & 0x0F];
}

// Unicode's format characters (general category Cf): invisible, and the bidirectional ones
// (U+202E and its kin) reorder what follows them on the screen, so a log line could show
// another device or message than it holds. With them the line and paragraph separators
// (U+2028, U+2029), which some terminals and viewers break a line at: a table row would seem two.
bool Formato(uint32_t cp) {
  struct Faixa {
    uint32_t de, ate;
  };
  static constexpr Faixa kFaixas[] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
      {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
      {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
      {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
      {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F},
  };
  for (const auto &f : kFaixas)
    if (cp >= f.de && cp <= f.ate) return true;
  return false;
}

// The code point of the well-formed UTF-8 sequence at `texto[i]` and its length; 0 bytes when
// the bytes there are not one.
uint32_t Decodifica(std::string_view texto, size_t i, size_t &bytes) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(texto[i + k]); };
  const unsigned char c = b(0);
  bytes = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (c >= 0xF5) bytes = 0;
  if (bytes == 0 || i + bytes > texto.size()) {
    bytes = 0;
    return 0;
  }
  uint32_t cp = bytes == 2 ? c & 0x1F : bytes == 3 ? c & 0x0F : c & 0x07;
  for (size_t k = 1; k < bytes; ++k) {
    if ((b(k) & 0xC0) != 0x80) {
      bytes = 0;
      return 0;
    }
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  const uint32_t menor = bytes == 2 ? 0x80 : bytes == 3 ? 0x800 : 0x10000;
  if (cp < menor || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    bytes = 0;
    return 0;
  }
  return cp;
}

}  // namespace

std::string Visivel(std::string_view utf8) {
  std::string r;
  r.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 || c == 0x7F) {
      r += "\\x";
      Hex(r, c, 2);
      continue;
    }
    size_t bytes = 0;
    const uint32_t cp = c >= 0x80 ? Decodifica(utf8, i, bytes) : 0;
    if (c >= 0x80 && bytes == 0) {
      // Not UTF-8 (a device name from a library, a text of the system's): shown as its byte,
      // never handed raw to a terminal that would read it as part of a sequence.
      r += "\\x";
      Hex(r, c, 2);
    } else if (bytes > 0 && ((cp >= 0x80 && cp <= 0x9F) || Formato(cp))) {
      r += cp > 0xFFFF ? "\\U" : "\\u";
      Hex(r, cp, cp > 0xFFFF ? 8 : 4);
      i += bytes - 1;
    } else if (bytes > 0) {
      r.append(utf8.substr(i, bytes));
      i += bytes - 1;
    } else {
      r += static_cast<char>(c);
    }
  }
  return r;
}

}  // namespace linha_comando
