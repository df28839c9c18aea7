// The command exchange and the library lookup, against the fake printer-link library found
// through the real lookup. ctest runs every test in a process of its own, so each one starts
// with the library not yet loaded and the fake's record empty.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "caminhos.h"
#include "printer_link/comando.h"
#include "printer_link/ligacao.h"
#include "printer_link/porta.h"
#include "tests/support/fake_quorvel/fake_quorvel.h"
#include "tests/support/pasta_temporaria.h"

using ecf::EnviaComando;

namespace {

using namespace std::string_literals;

std::string Espacos(size_t n) {
  return std::string(n, ' ');
}

// Every byte value, NUL included, in descending order.
std::string TodosOsBytes() {
  std::string s;
  for (int b = 0xFF; b >= 0x00; --b) s.push_back(static_cast<char>(b));
  return s;
}

// ---- Frames and lengths ------------------------------------------------------------------

struct CasoQuadro {
  const char *nome;
  std::string linha;  // the layout line's bytes
  std::string bytes;  // what the library must receive
  int tamanho;
};

void PrintTo(const CasoQuadro &c, std::ostream *os) {
  *os << c.nome;
}

class Quadro : public ::testing::TestWithParam<CasoQuadro> {};

TEST_P(Quadro, ChegaABibliotecaComPrefixoTamanhoEZeroFinal) {
  const auto &caso = GetParam();
  EnviaComando(caso.linha);
  const auto escritas = fake::Fake().De("ECFWriteSerial");
  ASSERT_EQ(escritas.size(), 1u);
  EXPECT_EQ(escritas[0].bytes, caso.bytes);
  EXPECT_EQ(escritas[0].numeros.at(0), caso.tamanho);
  EXPECT_TRUE(escritas[0].zeroDepois);
  EXPECT_EQ(escritas[0].tipo, "Serial");
}

INSTANTIATE_TEST_SUITE_P(
    Comando, Quadro,
    ::testing::Values(CasoQuadro{"vazia", "", "*38|", 4},
                      CasoQuadro{"comum", "001 10 20 30", "*38|001 10 20 30", 16},
                      CasoQuadro{"cp1252", "341 a\xE7\xE3o \x80", "*38|341 a\xE7\xE3o \x80", 14},
                      CasoQuadro{"controles", "0\t1\n2", "*38|0\t1\n2", 9},
                      // Bytes that windows-1252 leaves undefined, and NUL, travel as they are.
                      CasoQuadro{"todos_os_bytes", TodosOsBytes(), "*38|" + TodosOsBytes(), 260},
                      CasoQuadro{"maior_possivel", std::string(32763, 'x'),
                                 "*38|" + std::string(32763, 'x'), 32767}),
    [](const auto &caso) { return std::string(caso.param.nome); });

TEST(Comando, QuadroAlemDe32767CaracteresNaoEEscritoMasAsLeiturasSeguem) {
  // The third read finds an answer, which can only be a late one to an earlier command: the
  // reads run as usual, and this command is not confirmed.
  fake::Fake().resultados["ECFReadSerial"] = {0, 0, 4};
  const int16_t r = EnviaComando(std::string(32764, 'x'));
  EXPECT_TRUE(fake::Fake().De("ECFWriteSerial").empty());
  EXPECT_EQ(fake::Fake().De("ECFReadSerial").size(), 3u);
  EXPECT_EQ(r, 0);
}

// ---- Reads: how many, and what is handed back --------------------------------------------

struct CasoLeituras {
  const char *nome;
  std::vector<int16_t> resultadosLeitura;  // then the fake's default, 1
  size_t leituras;
  int16_t devolvido;
};

void PrintTo(const CasoLeituras &c, std::ostream *os) {
  *os << c.nome;
}

class Leituras : public ::testing::TestWithParam<CasoLeituras> {};

TEST_P(Leituras, LeAteUmResultadoDiferenteDeZeroNoMaximoOnzeVezes) {
  const auto &caso = GetParam();
  auto &f = fake::Fake();
  f.resultados["ECFReadSerial"].assign(caso.resultadosLeitura.begin(),
                                       caso.resultadosLeitura.end());
  const int16_t r = EnviaComando("001 ABC");
  EXPECT_EQ(f.De("ECFWriteSerial").size(), 1u);
  EXPECT_EQ(f.De("ECFReadSerial").size(), caso.leituras);
  EXPECT_EQ(r, caso.devolvido);
  // The write comes first, then only reads.
  EXPECT_EQ(f.chamadas.front().funcao, "ECFWriteSerial");
  for (const auto &c : f.De("ECFReadSerial")) {
    EXPECT_EQ(c.numeros.at(0), 1024);
    EXPECT_EQ(c.tipo, "Serial");
  }
}

std::vector<int16_t> Zeros(size_t n, std::vector<int16_t> depois = {}) {
  std::vector<int16_t> v(n, 0);
  v.insert(v.end(), depois.begin(), depois.end());
  return v;
}

INSTANTIATE_TEST_SUITE_P(Comando, Leituras,
                         ::testing::Values(CasoLeituras{"primeira_confirma", {7}, 1, 7},
                                           CasoLeituras{"segunda_confirma", Zeros(1, {3}), 2, 3},
                                           CasoLeituras{"quinta_confirma", Zeros(4, {1}), 5, 1},
                                           CasoLeituras{"decima_primeira_confirma", Zeros(10, {9}),
                                                        11, 9},
                                           CasoLeituras{"todas_zero", Zeros(20), 11, 0},
                                           CasoLeituras{"negativa_encerra", Zeros(2, {-5}), 3, -5},
                                           CasoLeituras{"primeira_negativa", {-1}, 1, -1}),
                         [](const auto &caso) { return std::string(caso.param.nome); });

TEST(Comando, EscritaQueFalhaNaoImpedeAsLeituras) {
  auto &f = fake::Fake();
  f.resultados["ECFWriteSerial"] = {-3};
  f.resultados["ECFReadSerial"] = {0, 0, 2};
  EXPECT_EQ(EnviaComando("104"), 2);
  EXPECT_EQ(f.De("ECFReadSerial").size(), 3u);
}

TEST(Comando, BufferComecaComEspacosECadaLeituraRecebeOQueAAnteriorDeixou) {
  auto &f = fake::Fake();
  f.resultados["ECFReadSerial"] = {0, 0, 1, /* second call */ 1};
  f.respostas = {"ABC"s, "\xFF\x01\x81\x9D"s, "Z"s};
  EnviaComando("001");
  EnviaComando("002");
  const auto leituras = f.De("ECFReadSerial");
  ASSERT_EQ(leituras.size(), 4u);
  EXPECT_EQ(leituras[0].bytes, Espacos(1024));
  EXPECT_EQ(leituras[1].bytes, "ABC" + Espacos(1021));
  // Every byte that the library left comes back unchanged, whatever its value.
  EXPECT_EQ(leituras[2].bytes, "\xFF\x01\x81\x9D" + Espacos(1020));
  // A new call starts from spaces again.
  EXPECT_EQ(leituras[3].bytes, Espacos(1024));
}

TEST(Comando, AsLinhasDoChamadorNaoMudam) {
  std::string linha = "237 ABC";
  fake::Fake().respostas = {"XXXXXXXXXX"s};
  EnviaComando(linha);
  EXPECT_EQ(linha, "237 ABC");
}

// ---- The lookup --------------------------------------------------------------------------

TEST(Ligacao, BibliotecaSoECarregadaNaPrimeiraChamada) {
  EXPECT_FALSE(fake::Carregada());
  EnviaComando("001");
  EXPECT_TRUE(fake::Carregada());
}

TEST(Ligacao, AbreEFechaPassamOsArgumentosComoDados) {
  EXPECT_FALSE(fake::Carregada());
  fake::Fake().resultados["ECFOpenSerial"] = {-4};
  EXPECT_EQ(ecf::ECFOpenSerial(3, 38400, 10, 1, 1, u"serial"), -4);
  EXPECT_EQ(ecf::ECFCloseSerial(), 0);
  const auto &c = fake::Fake().chamadas;
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].funcao, "ECFOpenSerial");
  EXPECT_EQ(c[0].numeros, (std::vector<int32_t>{3, 38400, 10, 1, 1}));
  EXPECT_EQ(c[0].tipo, "serial");
  EXPECT_EQ(c[1].funcao, "ECFCloseSerial");
}

// A library without QuorvelUltimaAbertura (the fake, as a vendor's library): no account of the
// open, never before the library is loaded, and the failure's message gives the code alone.
TEST(Ligacao, SemUltimaAberturaAMensagemDaSoOCodigo) {
  EXPECT_FALSE(ecf::UltimaAbertura());
  EXPECT_FALSE(fake::Carregada()) << "asking for the account loaded the library";
  fake::Fake().resultados["ECFOpenSerial"] = {-6};
  EXPECT_EQ(ecf::AbrePorta(2, 115200), -6);
  EXPECT_FALSE(ecf::UltimaAbertura());
  EXPECT_FALSE(ecf::UltimaAbertura()) << "a second lookup";
  EXPECT_EQ(ecf::MensagemFalhaAbertura(2, 115200, -6),
            "Erro Ao Abrir a Porta: Com 2 a 115200 bit/s (ECFOpenSerial devolveu -6)");
}

// ---- Builds of the library that lack a function (run with those builds) -----------------

// Without a read function no command is confirmed, whatever its write gave: the write is the
// only call that reaches the library (the reads fail before it), and 0 comes back, no failure.
struct CasoSemLeitura {
  const char *nome;
  std::vector<int16_t> escrita;  // the write's result; none: the fake's default, its length
};

void PrintTo(const CasoSemLeitura &c, std::ostream *os) {
  *os << c.nome;
}

class NaoConfirma : public ::testing::TestWithParam<CasoSemLeitura> {};

TEST_P(NaoConfirma, UmaEscritaENenhumaOutraChamada) {
  auto &f = fake::Fake();
  f.resultados["ECFWriteSerial"].assign(GetParam().escrita.begin(), GetParam().escrita.end());
  int16_t r = 99;
  EXPECT_NO_THROW(r = EnviaComando("001 ABC"));
  EXPECT_EQ(r, 0);
  EXPECT_EQ(f.De("ECFWriteSerial").size(), 1u);
  EXPECT_EQ(f.chamadas.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(SemLeitura, NaoConfirma,
                         ::testing::Values(CasoSemLeitura{"escrita_confirmada", {}},
                                           CasoSemLeitura{"escrita_zero", {0}},
                                           CasoSemLeitura{"escrita_falha", {-3}}),
                         [](const auto &caso) { return std::string(caso.param.nome); });

TEST(SemLeitura, FalhaNomeiaAFuncaoEDeixaOBufferIntacto) {
  std::string buffer(8, '.');
  try {
    ecf::ECFReadSerial(buffer, 8, u"Serial");
    FAIL() << "a missing function must fail the call";
  } catch (const std::runtime_error &e) {
    EXPECT_NE(std::string(e.what()).find("ECFReadSerial"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("libQuorvel.so"), std::string::npos) << e.what();
  }
  EXPECT_EQ(buffer, std::string(8, '.'));
}

TEST(SemEscrita, AsLeiturasAconteceMesmoAssim) {
  fake::Fake().resultados["ECFReadSerial"] = {0, 0, 6};
  int16_t r = 99;
  EXPECT_NO_THROW(r = EnviaComando("001 ABC"));
  // Nothing was written, so what the reads found confirms nothing.
  EXPECT_EQ(r, 0);
  EXPECT_EQ(fake::Fake().De("ECFReadSerial").size(), 3u);
  EXPECT_EQ(fake::Fake().chamadas.size(), 3u);
}

TEST(SemEscrita, FalhaNomeiaAFuncao) {
  try {
    ecf::ECFWriteSerial("*38|", 4, u"Serial");
    FAIL() << "a missing function must fail the call";
  } catch (const std::runtime_error &e) {
    EXPECT_NE(std::string(e.what()).find("ECFWriteSerial"), std::string::npos) << e.what();
  }
}

// ---- No library at all, then one put in place --------------------------------------------

TEST(SemBiblioteca, FalhaNomeiaOArquivoEUmaChamadaSeguinteTentaDeNovo) {
  // LD_LIBRARY_PATH points at caminho::kPastaVazia (made when the build is configured: the loader
  // stops looking in a folder that was missing when the process started), emptied here.
  const std::filesystem::path pasta = caminho::kPastaVazia;
  std::filesystem::remove(pasta / "libQuorvel.so");

  try {
    ecf::ECFOpenSerial(1, 9600, 10, 1, 1, u"serial");
    FAIL() << "a missing library must fail the call";
  } catch (const std::runtime_error &e) {
    EXPECT_NE(std::string(e.what()).find("libQuorvel.so"), std::string::npos) << e.what();
  }
  // The exchange lets no failure out, and nothing was confirmed.
  int16_t r = 99;
  EXPECT_NO_THROW(r = EnviaComando("001"));
  EXPECT_EQ(r, 0);

  std::filesystem::copy_file(caminho::kFakeCompleta, pasta / "libQuorvel.so");
  EXPECT_EQ(ecf::ECFOpenSerial(1, 9600, 10, 1, 1, u"serial"), 0);
  EXPECT_EQ(fake::Fake().De("ECFOpenSerial").size(), 1u);
}

}  // namespace

// ---- Never the current folder (run with LD_LIBRARY_PATH holding empty or relative entries) ----

namespace {

// The folders that the lookup must search first: the absolute entries of LD_LIBRARY_PATH.
std::string PastasAbsolutas() {
  const char *v = std::getenv("LD_LIBRARY_PATH");
  std::string lista;
  std::string resto = v != nullptr ? v : "";
  for (;;) {
    const auto fim = resto.find(':');
    const std::string entrada = resto.substr(0, fim);
    if (!entrada.empty() && entrada.front() == '/') lista += entrada + ", ";
    if (fim == std::string::npos) break;
    resto.erase(0, fim + 1);
  }
  return lista;
}

}  // namespace

TEST(PastaAtual, BibliotecaPlantadaNaoECarregada) {
  // A library planted in the current folder and in a folder named by a relative entry; the
  // fake stands in for it, so that a load would show.
  std::filesystem::path pasta;
  std::string mensagem;
  int16_t r = 99;
  bool carregada = true;
  {
    const teste::PastaTemporaria temporaria("plantada", teste::Atual::Sim);
    pasta = temporaria.Caminho();
    std::filesystem::create_directory(pasta / "lib");
    std::filesystem::copy_file(caminho::kFakeCompleta, pasta / "libQuorvel.so");
    std::filesystem::copy_file(caminho::kFakeCompleta, pasta / "lib" / "libQuorvel.so");

    try {
      ecf::ECFOpenSerial(1, 9600, 10, 1, 1, u"serial");
    } catch (const std::runtime_error &e) {
      mensagem = e.what();
    }
    EXPECT_NO_THROW(r = EnviaComando("001"));
    carregada = fake::Carregada();
  }

  EXPECT_FALSE(carregada) << "a library was taken from the current folder";
  EXPECT_EQ(r, 0);
  // The message says where the library was looked for, the absolute entries first.
  EXPECT_TRUE(
      mensagem.starts_with("Biblioteca de comunicação com o ECF não encontrada: libQuorvel.so ("))
      << mensagem;
  EXPECT_NE(mensagem.find("pastas procuradas: " + PastasAbsolutas()), std::string::npos)
      << mensagem;
  EXPECT_NE(mensagem.find("/lib/leiaute-cheque, "), std::string::npos) << mensagem;
  EXPECT_NE(mensagem.find(", /usr/lib)"), std::string::npos) << mensagem;
  EXPECT_EQ(mensagem.find(pasta.string()), std::string::npos) << mensagem;
}
