// The text conversions on Windows: the 8-bit text in the system's ANSI code page, windows-1252
// in the Wine prefix the tests run in, and the wide strings of the system's calls as UTF-16.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "printer_link/texto.h"

using ecf::DeTexto8;
using ecf::LargoDeUtf8;
using ecf::ParaTexto8;
using ecf::Utf8;

namespace {

TEST(Texto8Windows, PaginaDeCodigoDoSistemaE1252) {
  EXPECT_EQ(GetACP(), 1252u);
}

TEST(Texto8Windows, TodoByteVaiEVolta) {
  std::string todos;
  for (int b = 0; b < 256; ++b) todos.push_back(static_cast<char>(b));
  const std::u16string texto = DeTexto8(todos);
  ASSERT_EQ(texto.size(), 256u);
  EXPECT_EQ(ParaTexto8(texto), todos);
}

struct Caso {
  unsigned char byte;
  char16_t caractere;
};

// The bytes where windows-1252 departs from Latin-1, and the five it leaves undefined (kept as
// the control characters of the same value).
class Texto8Caso : public ::testing::TestWithParam<Caso> {};

TEST_P(Texto8Caso, ByteECaractereCorrespondem) {
  const auto [byte, caractere] = GetParam();
  const std::string b(1, static_cast<char>(byte));
  EXPECT_EQ(DeTexto8(b), std::u16string(1, caractere));
  EXPECT_EQ(ParaTexto8(std::u16string(1, caractere)), b);
}

INSTANTIATE_TEST_SUITE_P(Windows1252, Texto8Caso,
                         ::testing::Values(Caso{0x00, 0x0000}, Caso{0x41, u'A'}, Caso{0x80, 0x20AC},
                                           Caso{0x81, 0x0081}, Caso{0x8D, 0x008D},
                                           Caso{0x8F, 0x008F}, Caso{0x90, 0x0090},
                                           Caso{0x9D, 0x009D}, Caso{0x8A, 0x0160},
                                           Caso{0x9F, 0x0178}, Caso{0xA0, 0x00A0},
                                           Caso{0xC7, 0x00C7}, Caso{0xE7, 0x00E7},
                                           Caso{0xFF, 0x00FF}));

TEST(Texto8Windows, ForaDaPaginaViraInterrogacaoSemLetraParecida) {
  // U+0100 (A with macron) would become 'A' under the system's best-fit mapping.
  EXPECT_EQ(ParaTexto8(u"a\u0100b\u4E2D"), "a?b?");
}

TEST(Texto8Windows, ZerosNoMeioSobrevivem) {
  const std::string bytes("a\0b\0", 4);
  EXPECT_EQ(ParaTexto8(DeTexto8(bytes)), bytes);
}

// The system's own UTF-8 conversion, to check ours against.
std::wstring LargoDoSistema(const std::string &utf8) {
  if (utf8.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring r(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), r.data(), n);
  return r;
}

// wchar_t is UTF-16 here: a character past U+FFFF is a surrogate pair, as the system's calls
// take it, and both directions agree with the system's own conversion.
TEST(LargoWindows, ComoOSistemaConverte) {
  const std::string casos[] = {"",
                               "LEIAUTE.TXT",
                               "C:\\Usu\xC3\xA1rios\\Jo\xC3\xA3o",
                               "\xE2\x82\xAC 100",
                               "x\xF0\x9F\x98\x80y",
                               "\xF4\x8F\xBF\xBF"};
  for (const std::string &utf8 : casos) {
    SCOPED_TRACE(utf8);
    const std::wstring largo = LargoDeUtf8(utf8);
    EXPECT_EQ(largo, LargoDoSistema(utf8));
    EXPECT_EQ(Utf8(largo), utf8);
  }
  EXPECT_EQ(LargoDeUtf8("x\xF0\x9F\x98\x80y"), std::wstring(L"x\xD83D\xDE00y"));
  // A lone surrogate, as a file name of the system may hold, still gives valid UTF-8.
  EXPECT_EQ(Utf8(std::wstring(L"a\xD800")), "a\xEF\xBF\xBD");
}

}  // namespace
