// The 8-bit text conversion: windows-1252 as the WHATWG encoding standard maps it, so that every
// byte value survives a round trip, and '?' for a character that the code page lacks.
#include "printer_link/texto8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct Par {
  unsigned char byte;
  char16_t caractere;
};

// Bytes 0x80-0x9F, written out from the WHATWG index of windows-1252 (not taken from the code
// under test); the five bytes that windows-1252 leaves undefined map to the control character
// of the same value. Every other byte is the character of its own value.
constexpr Par kAlto[] = {
    {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026},
    {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039},
    {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018},
    {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014},
    {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9D, 0x009D},
    {0x9E, 0x017E}, {0x9F, 0x0178},
};

char16_t Caractere(unsigned char byte) {
  for (const Par &p : kAlto)
    if (p.byte == byte) return p.caractere;
  return byte;
}

std::string Hex(unsigned char byte) {
  char s[8];
  EXPECT_EQ(std::snprintf(s, sizeof s, "0x%02X", byte), 4);
  return s;
}

TEST(Texto8, CadaByteDaSeuCaractereEVoltaIgual) {
  for (int b = 0x00; b <= 0xFF; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    SCOPED_TRACE(Hex(byte));
    const std::string bytes(1, static_cast<char>(byte));
    const std::u16string texto = DeTexto8(bytes);
    EXPECT_EQ(texto, std::u16string(1, Caractere(byte)));
    EXPECT_EQ(ParaTexto8(texto), bytes);
  }
}

TEST(Texto8, TodosOsBytesJuntosMantemOrdemETamanho) {
  std::string bytes;
  std::u16string esperado;
  for (int b = 0xFF; b >= 0x00; --b) {  // descending, with NUL last: nothing stops at a zero
    bytes.push_back(static_cast<char>(b));
    esperado.push_back(Caractere(static_cast<unsigned char>(b)));
  }
  const std::u16string texto = DeTexto8(bytes);
  EXPECT_EQ(texto, esperado);
  EXPECT_EQ(ParaTexto8(texto), bytes);
  EXPECT_TRUE(DeTexto8("").empty());
  EXPECT_TRUE(ParaTexto8(u"").empty());
}

struct CasoSemForma {
  const char *nome;
  std::u16string texto;
  std::string bytes;
};

// A character with no 8-bit form becomes '?', one byte per UTF-16 code unit, and the characters
// around it are kept.
TEST(Texto8, CaractereSemForma8BitsViraInterrogacao) {
  const CasoSemForma casos[] = {
      // The C1 controls whose bytes windows-1252 gives to other characters.
      {"U+0080, cujo byte é o euro", u"\u0080", "?"},
      {"U+009F, cujo byte é Ÿ", u"\u009F", "?"},
      {"U+0100, logo acima do Latin-1", u"\u0100", "?"},
      {"U+20AD, vizinho do euro", u"\u20AD", "?"},
      {"U+FFFD", u"\uFFFD", "?"},
      {"ideograma", u"\u4E2D", "?"},
      {"substituto isolado", std::u16string(1, char16_t{0xD800}), "?"},
      {"fora do plano básico: duas unidades", u"\U0001F600", "??"},
      {"no meio de um texto", u"a\u0100b\u20AC\u00E7", "a?b\x80\xE7"},
  };
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(ParaTexto8(caso.texto), caso.bytes);
  }
}

}  // namespace
