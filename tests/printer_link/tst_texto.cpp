// The text conversions. The 8-bit one: windows-1252 as the WHATWG encoding standard maps it, so
// that every byte value survives a round trip, and '?' for a character that the code page lacks.
// UTF-8: every code point both ways, a lone surrogate and every malformed sequence as U+FFFD;
// the same for the system's wide strings (UTF-32 here, UTF-16 on Windows).
#include "printer_link/texto.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using ecf::DeTexto8;
using ecf::DeUtf8;
using ecf::LargoDeUtf8;
using ecf::ParaTexto8;
using ecf::Utf8;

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

struct CasoUtf8 {
  const char *nome;
  std::u16string texto;
  std::string bytes;
};

// Valid text, both ways: each UTF-8 form is written out by hand, not made by the code under test.
TEST(Utf8, TextoValidoNosDoisSentidos) {
  const CasoUtf8 casos[] = {
      {"vazio", u"", ""},
      {"ASCII, com NUL", std::u16string(u"a\0~", 3), std::string("a\0~", 3)},
      {"U+007F, último de um byte", u"\u007F", "\x7F"},
      {"U+0080, primeiro de dois bytes", u"\u0080", "\xC2\x80"},
      {"ç e ã", u"a\u00E7\u00E3o", "a\xC3\xA7\xC3\xA3o"},
      {"U+07FF, último de dois bytes", u"\u07FF", "\xDF\xBF"},
      {"U+0800, primeiro de três bytes", u"\u0800", "\xE0\xA0\x80"},
      {"euro", u"\u20AC", "\xE2\x82\xAC"},
      {"U+D7FF, antes dos substitutos", u"\uD7FF", "\xED\x9F\xBF"},
      {"U+E000, depois dos substitutos", u"\uE000", "\xEE\x80\x80"},
      {"U+FFFD", u"\uFFFD", "\xEF\xBF\xBD"},
      {"U+FFFF, último do plano básico", u"\uFFFF", "\xEF\xBF\xBF"},
      {"U+10000, primeiro fora do plano básico", u"\U00010000", "\xF0\x90\x80\x80"},
      {"emoji entre letras", u"x\U0001F600y", "x\xF0\x9F\x98\x80y"},
      {"U+10FFFF, o último", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
  };
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(Utf8(caso.texto), caso.bytes);
    EXPECT_EQ(DeUtf8(caso.bytes), caso.texto);
  }
}

// A surrogate without its pair has no UTF-8 form: it becomes U+FFFD, and a pair stays whole.
TEST(Utf8, SubstitutoIsoladoViraFFFD) {
  const std::u16string alto(1, char16_t{0xD83D});
  const std::u16string baixo(1, char16_t{0xDE00});
  const CasoUtf8 casos[] = {
      {"alto sozinho", alto, "\xEF\xBF\xBD"},
      {"baixo sozinho", baixo, "\xEF\xBF\xBD"},
      {"alto no fim", u"a" + alto, "a\xEF\xBF\xBD"},
      {"alto seguido de letra", alto + u"b",
       "\xEF\xBF\xBD"
       "b"},
      {"par invertido", baixo + alto, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"dois altos e um baixo", alto + alto + baixo, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(Utf8(caso.texto), caso.bytes);
  }
}

// Each byte that does not start or continue a valid sequence becomes one U+FFFD, and decoding
// goes on at the next byte.
TEST(Utf8, SequenciaInvalidaViraFFFDPorByte) {
  const std::u16string f = u"\uFFFD";
  const CasoUtf8 casos[] = {
      {"continuação sozinha", f, "\x80"},
      {"C0 e C1 nunca começam", f + f + f + f, "\xC0\x80\xC1\xBF"},
      {"F5 a FF nunca aparecem", f + f + f, "\xF5\xFE\xFF"},
      {"dois bytes sem continuação", f + u"a",
       "\xC3"
       "a"},
      {"três bytes cortados no fim", f + f, "\xE2\x82"},
      {"três bytes cortados no meio", u"a" + f + f + u"b",
       "a\xE2\x82"
       "b"},
      {"quatro bytes cortados", f + f + f, "\xF0\x9F\x98"},
      {"forma longa de três bytes", f + f + f, "\xE0\x80\xAF"},
      {"forma longa de quatro bytes", f + f + f + f, "\xF0\x80\x80\xAF"},
      {"substituto codificado", f + f + f, "\xED\xA0\x80"},
      {"acima de U+10FFFF", f + f + f + f, "\xF4\x90\x80\x80"},
      {"válido depois do inválido", f + u"\u00E7", "\xFF\xC3\xA7"},
  };
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(DeUtf8(caso.bytes), caso.texto);
  }
}

struct CasoLargo {
  const char *nome;
  std::wstring texto;
  std::string bytes;
};

// Wide strings take the same way: the compiler writes each wide literal in the system's own
// form (one unit per character in UTF-32, a surrogate pair past U+FFFF in UTF-16).
TEST(Utf8, LargoNosDoisSentidos) {
  const CasoLargo casos[] = {
      {"vazio", L"", ""},
      {"com NUL", std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
      {"ç e ã", L"a\u00E7\u00E3o", "a\xC3\xA7\xC3\xA3o"},
      {"euro", L"\u20AC", "\xE2\x82\xAC"},
      {"emoji entre letras", L"x\U0001F600y", "x\xF0\x9F\x98\x80y"},
      {"U+10FFFF, o último", L"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
  };
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(Utf8(caso.texto), caso.bytes);
    EXPECT_EQ(LargoDeUtf8(caso.bytes), caso.texto);
  }
}

// What is no character in either direction becomes U+FFFD.
TEST(Utf8, LargoInvalidoViraFFFD) {
  const std::wstring substituto(1, static_cast<wchar_t>(0xDC00));
  EXPECT_EQ(Utf8(L"a" + substituto + L"b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(LargoDeUtf8("a\xC3"), L"a\uFFFD");
  EXPECT_EQ(LargoDeUtf8("\xED\xA0\x80"), L"\uFFFD\uFFFD\uFFFD");
  if constexpr (sizeof(wchar_t) == 4) {
    // Past U+10FFFF, and a negative value where wchar_t is signed.
    EXPECT_EQ(Utf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf8(std::wstring(1, static_cast<wchar_t>(-1))), "\xEF\xBF\xBD");
  }
}

// Every code point that UTF-16 can hold comes back from UTF-8 as it went in.
TEST(Utf8, CadaPontoDeCodigoVoltaIgual) {
  std::vector<char32_t> falhas;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    std::u16string texto;
    if (c < 0x10000) {
      texto.push_back(static_cast<char16_t>(c));
    } else {
      texto.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      texto.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
    const std::string bytes = Utf8(texto);
    const size_t tamanho = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (bytes.size() != tamanho || DeUtf8(bytes) != texto) falhas.push_back(c);
  }
  EXPECT_TRUE(falhas.empty()) << falhas.size() << " pontos, o primeiro U+" << std::hex
                              << static_cast<uint32_t>(falhas.front());
}

}  // namespace
