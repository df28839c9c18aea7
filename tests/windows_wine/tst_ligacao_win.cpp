// The library lookup on Windows, under Wine. Built three times: once in a folder holding the
// fake Quorvel.dll (Ligacao.*), once in a folder without one (SemBiblioteca.*), once in a folder
// whose Quorvel.dll it turns into files the loader refuses (BitsErrados.*). ctest runs the first
// two with the current folder set to one that holds another build of the fake, without
// ECFWriteSerial: the lookup must never take the one in the current folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "caminhos.h"
#include "printer_link/comando.h"
#include "printer_link/ligacao.h"
#include "tests/support/fake_quorvel/fake_quorvel.h"

using ecf::EnviaComando;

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
      // The loader's own words follow the number; then the folder the library belongs in.
      EXPECT_GT(texto.find("). Coloque"), texto.find("126: ") + 6) << texto;
      const auto pasta = PastaDoPrograma().u8string();
      const std::string ondeVai = "). Coloque a Quorvel.dll na pasta do programa, ao lado de " +
                                  std::string("tst_ligacao_sem_dll_win.exe (") +
                                  std::string(pasta.begin(), pasta.end()) + ").";
      EXPECT_TRUE(texto.ends_with(ondeVai)) << texto;
      EXPECT_EQ(texto.find('%'), std::string::npos) << texto;
    }
    EXPECT_FALSE(fake::Carregada());
  }
}

std::string Le(const std::filesystem::path &arquivo) {
  std::ifstream f(arquivo, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void Grava(const std::filesystem::path &arquivo, const std::string &bytes) {
  std::ofstream f(arquivo, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f.flush()) throw std::runtime_error("cannot write " + arquivo.string());
}

// The fake's bytes with its header's machine changed (which the loader checks first).
std::string ComMaquina(std::string dll, uint16_t maquina) {
  const auto b = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(dll[i]));
  };
  const uint32_t pe = b(0x3C) | b(0x3D) << 8 | b(0x3E) << 16 | b(0x3F) << 24;  // e_lfanew
  dll[pe + 4] = static_cast<char>(maquina & 0xFF);  // after "PE\0\0": the machine
  dll[pe + 5] = static_cast<char>(maquina >> 8);
  return dll;
}

// A Quorvel.dll beside the program that the loader refuses as a bad format: what the message
// must say of it, and that it says what to do.
struct FormatoErrado {
  const char *nome;
  std::string (*arquivo)(const std::string &fake);
  std::string diz;        // follows "...com o ECF <file>: "
  std::string oQueFazer;  // found further on
};

const std::string kBits = sizeof(void *) == 8 ? "64" : "32";
const std::string kOutros = sizeof(void *) == 8 ? "32" : "64";
const std::string kEsta = sizeof(void *) == 8 ? "x64 (64 bits)" : "x86 (32 bits)";
const std::string kOutra = sizeof(void *) == 8 ? "x86 (32 bits)" : "x64 (64 bits)";
// Where the build of the other bitness installs (Wine's folders are Windows' own).
const std::string kPastaDaOutra = sizeof(void *) == 8 ? "C:\\Program Files (x86)\\leiaute-cheque"
                                                      : "C:\\Program Files\\leiaute-cheque";

class BitsErrados : public testing::TestWithParam<FormatoErrado> {};

TEST_P(BitsErrados, AFalhaDizOQueOArquivoEEOQueFazer) {
  const auto dll = PastaDoPrograma() / "Quorvel.dll";
  ASSERT_TRUE(std::filesystem::exists(dll));
  // Made from the fake as built, where it was built (the cases change the copy in place).
  // The build's path is a Unix one: Wine shows the Unix root as drive Z:.
  const std::string fake =
      Le(std::filesystem::u8path(std::string("Z:") + caminho::kFakeComoConstruida));
  ASSERT_GT(fake.size(), 0x40u);
  Grava(dll, GetParam().arquivo(fake));
  for (int vez = 0; vez < 2; ++vez) {
    try {
      ecf::ECFOpenSerial(1, 9600, 10, 1, 1, u"serial");
      FAIL() << "a Quorvel.dll that is not for this program was loaded";
    } catch (const std::runtime_error &e) {
      const std::string texto = e.what();
      const auto u8 = dll.u8string();
      EXPECT_EQ(texto.rfind("Não foi possível carregar a biblioteca de comunicação com o ECF " +
                                std::string(u8.begin(), u8.end()) + ": " + GetParam().diz +
                                " (código 193",
                            0),
                0u)
          << texto;
      EXPECT_NE(texto.find(GetParam().oQueFazer), std::string::npos) << texto;
      // The system's text names the file where it has a place for it.
      EXPECT_EQ(texto.find("%1"), std::string::npos) << texto;
    }
    EXPECT_FALSE(fake::Carregada());
    EXPECT_EQ(ecf::CaminhoBiblioteca(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Arquivos, BitsErrados,
    testing::Values(
        FormatoErrado{"OutraArquitetura",
                      [](const std::string &f) {
                        return ComMaquina(f, sizeof(void *) == 8 ? IMAGE_FILE_MACHINE_I386
                                                                 : IMAGE_FILE_MACHINE_AMD64);
                      },
                      "não é uma biblioteca de " + kBits + " bits, como este programa (" + kEsta +
                          "), e sim de " + kOutra,
                      "para uma Quorvel.dll de " + kOutros + " bits, instale a versão de " +
                          kOutros + " bits do leiaute-cheque, que se instala em " + kPastaDaOutra +
                          ", e ponha a Quorvel.dll nessa pasta"},
        FormatoErrado{"Arm64", [](const std::string &f) { return ComMaquina(f, 0xAA64); },
                      "não é uma biblioteca de " + kBits + " bits, como este programa (" + kEsta +
                          "), e sim de ARM64 (64 bits)",
                      "peça ao fabricante a Quorvel.dll de " + kBits + " bits (" + kEsta + ")"},
        FormatoErrado{"Texto", [](const std::string &) { return std::string("ECFOpenSerial\r\n"); },
                      "não é uma biblioteca do Windows",
                      "Ponha no lugar dela a Quorvel.dll do fabricante do ECF"},
        FormatoErrado{"SoOCabecalhoDoDos", [](const std::string &f) { return f.substr(0, 0x40); },
                      "não é uma biblioteca do Windows", "reinstale o leiaute-cheque"}),
    [](const testing::TestParamInfo<FormatoErrado> &i) { return std::string(i.param.nome); });

}  // namespace
