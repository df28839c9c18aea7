// The library lookup on Windows, under Wine. Built twice: once in a folder holding the fake
// Quorvel.dll (Ligacao.*), once in a folder without one (SemBiblioteca.*). ctest runs both with
// the current folder set to one that holds another build of the fake, without ECFWriteSerial:
// the lookup must never take the one in the current folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "printer_link/comando.h"
#include "printer_link/ligacao.h"
#include "tests/fake_quorvel/fake_quorvel.h"

namespace {

std::filesystem::path PastaDoPrograma() {
  wchar_t caminho[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, caminho, MAX_PATH);
  return std::filesystem::path(std::wstring(caminho, n)).parent_path();
}

std::filesystem::path ArquivoCarregado() {
  HMODULE h = GetModuleHandleW(L"Quorvel.dll");
  if (h == nullptr) return {};
  wchar_t caminho[MAX_PATH];
  const DWORD n = GetModuleFileNameW(h, caminho, MAX_PATH);
  return std::wstring(caminho, n);
}

// The current folder really holds a Quorvel.dll, or the tests below would prove nothing.
void ExigePlantadaNaPastaAtual() {
  ASSERT_TRUE(std::filesystem::exists(std::filesystem::current_path() / "Quorvel.dll"))
      << std::filesystem::current_path();
  ASSERT_NE(std::filesystem::equivalent(std::filesystem::current_path(), PastaDoPrograma()), true);
}

TEST(Ligacao, CarregaADaPastaDoProgramaENaoADaPastaAtual) {
  ExigePlantadaNaPastaAtual();
  EXPECT_FALSE(fake::Carregada());
  EXPECT_EQ(ecf::ECFOpenSerial(1, 9600, 10, 1, 1, u"serial"), 0);
  ASSERT_TRUE(fake::Carregada());
  EXPECT_TRUE(std::filesystem::equivalent(ArquivoCarregado(), PastaDoPrograma() / "Quorvel.dll"))
      << ArquivoCarregado();
  // The build planted in the current folder has no ECFWriteSerial.
  EXPECT_EQ(ecf::ECFWriteSerial("X", 1, u"serial"), 1);
  EXPECT_EQ(ecf::ECFCloseSerial(), 0);

  const auto &chamadas = fake::Fake().chamadas;
  ASSERT_EQ(chamadas.size(), 3u);
  EXPECT_EQ(chamadas[0].funcao, "ECFOpenSerial");
  EXPECT_EQ(chamadas[0].numeros, (std::vector<int32_t>{1, 9600, 10, 1, 1}));
  EXPECT_EQ(chamadas[0].tipo, "serial");
  EXPECT_EQ(chamadas[1].funcao, "ECFWriteSerial");
  EXPECT_EQ(chamadas[2].funcao, "ECFCloseSerial");
}

// The whole exchange through the DLL: the line's code-page bytes reach the library as the file
// holds them, and the answer's bytes come back as the library left them, whatever the system's
// code page.
TEST(Ligacao, ComandoERespostaEmBytesDaPaginaDeCodigo) {
  EXPECT_EQ(EnviaComando("341 a\xE7\xE3o \x80"), 1);
  const auto escritas = fake::Fake().De("ECFWriteSerial");
  ASSERT_EQ(escritas.size(), 1u);
  EXPECT_EQ(escritas[0].bytes, "*38|341 a\xE7\xE3o \x80");
  EXPECT_EQ(escritas[0].numeros.at(0), 14);
  EXPECT_TRUE(escritas[0].zeroDepois);

  fake::Fake().respostas.push_back("\xC7\x80");
  std::string resposta = "  ";
  EXPECT_EQ(ecf::ECFReadSerial(resposta, 2, u"serial"), 1);
  EXPECT_EQ(resposta, "\xC7\x80");
}

TEST(SemBiblioteca, ADaPastaAtualNaoECarregadaEAFalhaDizOMotivoDoCarregador) {
  ExigePlantadaNaPastaAtual();
  ASSERT_FALSE(std::filesystem::exists(PastaDoPrograma() / "Quorvel.dll"));
  for (int vez = 0; vez < 2; ++vez) {
    try {
      ecf::ECFOpenSerial(1, 9600, 10, 1, 1, u"serial");
      FAIL() << "a Quorvel.dll was loaded from " << ArquivoCarregado();
    } catch (const std::runtime_error &e) {
      const std::string texto = e.what();
      EXPECT_EQ(texto.rfind("Biblioteca de comunicação com o ECF não encontrada: Quorvel.dll "
                            "(código 126: ",
                            0),
                0u)
          << texto;
      EXPECT_EQ(texto.back(), ')') << texto;
      // The loader's own words follow the number.
      EXPECT_GT(texto.size(), texto.find("126: ") + 6) << texto;
    }
    EXPECT_FALSE(fake::Carregada());
  }
}

}  // namespace
