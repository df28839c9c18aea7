// The 8-bit code page where the system has none: windows-1252 as the WHATWG encoding standard
// maps it.
#include <array>

#include "printer_link/texto.h"

namespace ecf {

namespace {

// Bytes 0x80..0x9F of windows-1252. The five bytes the code page leaves undefined map to the
// control characters of the same value, so that every byte survives the round trip.
constexpr std::array<char16_t, 32> kAlto = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

char ParaByte(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (size_t i = 0; i < kAlto.size(); ++i)
    if (kAlto[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

std::u16string DeTexto8(std::string_view bytes) {
  std::u16string texto;
  texto.reserve(bytes.size());
  for (const char b : bytes) {
    const auto u = static_cast<unsigned char>(b);
    texto.push_back(u >= 0x80 && u <= 0x9F ? kAlto[u - 0x80] : static_cast<char16_t>(u));
  }
  return texto;
}

std::string ParaTexto8(std::u16string_view texto) {
  std::string bytes;
  bytes.reserve(texto.size());
  for (const char16_t c : texto) bytes.push_back(ParaByte(c));
  return bytes;
}

}  // namespace ecf
