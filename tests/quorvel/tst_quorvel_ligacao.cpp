// The stand-in as the program reaches it: found by bare name through the real lookup
// (LD_LIBRARY_PATH points at its folder in the build, lib/leiaute-cheque/) and driven by
// the command exchange, against the simulated printer on a pty.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "printer_link/comando.h"
#include "printer_link/ligacao.h"
#include "printer_link/porta.h"
#include "quorvel.h"
#include "quorvel/escapa.h"
#include "tests/support/simulador.h"

using ecf::EnviaComando;
using simulador::Simulador;

namespace {

class Ligacao : public ::testing::Test {
 protected:
  void SetUp() override { ecf::ECFCloseSerial(); }
  void TearDown() override { ecf::ECFCloseSerial(); }
  static int16_t Abre() { return ecf::ECFOpenSerial(1, 115200, 10, 1, 1, u"serial"); }
};

}  // namespace

TEST_F(Ligacao, LinhaComTodoByteMenosCrChegaIntacta) {
  Simulador sim;
  sim.UsaComoCom(1);
  ASSERT_EQ(Abre(), QUORVEL_OK);
  std::string bytes;
  for (int b = 1; b < 256; ++b)
    if (b != 13) bytes.push_back(static_cast<char>(b));
  EXPECT_EQ(EnviaComando(bytes), 2);  // "OK"
  EXPECT_EQ(EnviaComando("237LEIAUTE"), 2);
  EXPECT_EQ(sim.Linhas(),
            (std::vector<std::string>{"*38|" + quorvel::Escapa(bytes), "*38|237LEIAUTE"}));
}

TEST_F(Ligacao, MemoriaGuardaOUltimoLeiautePorBanco) {
  Simulador sim;
  sim.UsaComoCom(1);
  ASSERT_EQ(Abre(), QUORVEL_OK);
  for (const char *l : {"001 A", "341 B", "001 C"}) EXPECT_GT(EnviaComando(l), 0);
  ASSERT_EQ(ecf::ECFWriteSerial("?38|001", 7, u"Serial"), 7);
  std::string resposta(1024, ' ');
  EXPECT_EQ(ecf::ECFReadSerial(resposta, 1024, u"Serial"), 5);
  EXPECT_EQ(resposta.substr(0, 6), "001 C ");
}

namespace {

struct CasoFalha {
  const char *nome;
  std::vector<std::string> opcoes;
  int classe;  // sign of EnviaComando's result
};

}  // namespace

TEST_F(Ligacao, CadaFalhaDaAClasseDeResultadoPrometida) {
  const CasoFalha casos[] = {
      {"sem falha", {}, 1},
      {"refuse", {"--fault", "refuse"}, -1},
      {"garble", {"--fault", "garble"}, -1},
      {"silent", {"--fault", "silent"}, 0},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    Simulador sim(c.opcoes);
    sim.UsaComoCom(1);
    ASSERT_EQ(Abre(), QUORVEL_OK);
    const int16_t r = EnviaComando("001ABC");
    EXPECT_EQ((r > 0) - (r < 0), c.classe) << r;
    ecf::ECFCloseSerial();
  }
}

TEST_F(Ligacao, ImpressoraMudaDaZeroEmCadaLeituraDentroDoLimite) {
  Simulador sim({"--fault", "silent"});
  sim.UsaComoCom(1);
  ASSERT_EQ(Abre(), QUORVEL_OK);
  ASSERT_EQ(ecf::ECFWriteSerial("*38|001X", 8, u"Serial"), 8);
  std::string resposta(1024, ' ');
  // An upper bound against hanging, with room for a loaded machine, not a speed goal.
  const auto inicio = std::chrono::steady_clock::now();
  for (int i = 0; i < 11; ++i) EXPECT_EQ(ecf::ECFReadSerial(resposta, 1024, u"Serial"), 0) << i;
  const auto gasto = std::chrono::steady_clock::now() - inicio;
  EXPECT_LT(gasto, std::chrono::milliseconds(11 * QUORVEL_ESPERA_LEITURA_MS + 2000));
  EXPECT_EQ(resposta, std::string(1024, ' '));
  // The frame did arrive: silence is about answers only.
  EXPECT_EQ(sim.Linhas(), std::vector<std::string>{"*38|001X"});
}

TEST_F(Ligacao, DesligamentoDaResultadosNegativosDepoisDeNQuadros) {
  for (int n : {0, 2}) {
    SCOPED_TRACE(n);
    Simulador sim({"--fault", "hangup-after:" + std::to_string(n)});
    sim.UsaComoCom(1);
    ASSERT_EQ(Abre(), QUORVEL_OK);
    for (int i = 0; i < n; ++i)
      EXPECT_GT(EnviaComando("00" + std::string(1, static_cast<char>('0' + i))), 0);
    // The line is gone: nothing is confirmed, and the exchange says the link dropped.
    for (int i = 0; i < 3; ++i) {
      bool caiu = false;
      EXPECT_LE(EnviaComando("999", nullptr, &caiu), 0) << i;
      EXPECT_TRUE(caiu) << i;
    }
    std::string resposta(1024, ' ');
    EXPECT_LT(ecf::ECFWriteSerial("*38|999", 7, u"Serial"), 0);
    EXPECT_LT(ecf::ECFReadSerial(resposta, 1024, u"Serial"), 0);
    EXPECT_EQ(ecf::ECFCloseSerial(), QUORVEL_OK);
    // (Reopening is not checked: another test's simulator may already own that pty number.)
    EXPECT_EQ(sim.Linhas().size(), static_cast<size_t>(n));
  }
}

// A slow printer answers the first command only after its reads have given up; the next line
// is too long to be written, so that answer is all its reads can find. It must not confirm a
// line that never left the program.
TEST_F(Ligacao, LinhaNaoEscritaNaoEConfirmadaPelaRespostaAtrasada) {
  const int atraso = 11 * QUORVEL_ESPERA_LEITURA_MS + 250;
  Simulador sim({"--delay", std::to_string(atraso)});
  sim.UsaComoCom(1);
  ASSERT_EQ(Abre(), QUORVEL_OK);
  EXPECT_EQ(EnviaComando("001 CURTA"), 0);
  EXPECT_EQ(EnviaComando("002" + std::string(32761, 'L')), 0);
  EXPECT_EQ(sim.Linhas(), std::vector<std::string>{"*38|001 CURTA"});
}

// The stand-in's account of a failed open, found by the program's lookup: the message names the
// device, the system's reason and what to do; after a good open there is nothing to say.
TEST_F(Ligacao, FalhaDeAberturaNomeiaDispositivoMotivoEOQueFazer) {
  Simulador sim;
  const std::string ausente = "/nao/existe/ttyUSB9";
  setenv("QUORVEL_COM1", ausente.c_str(), 1);
  ASSERT_EQ(ecf::AbrePorta(1, 9600), QUORVEL_SEM_DISPOSITIVO);
  auto abertura = ecf::UltimaAbertura();
  ASSERT_TRUE(abertura);
  EXPECT_EQ(abertura->falha, ecf::Abertura::Falha::Ausente);
  EXPECT_EQ(abertura->dispositivo, ausente);
  EXPECT_EQ(abertura->motivo, std::strerror(ENOENT));
  EXPECT_EQ(ecf::MensagemFalhaAbertura(1, 9600, QUORVEL_SEM_DISPOSITIVO),
            "Erro Ao Abrir a Porta: Com 1 a 9600 bit/s (ECFOpenSerial devolveu -4): " + ausente +
                " não existe (" + std::strerror(ENOENT) +
                "). Verifique o cabo e o adaptador USB-serial (ligado e reconhecido: ls "
                "/dev/ttyUSB* /dev/ttyS*) e se QUORVEL_COM1 indica o dispositivo certo (sem ela, "
                "Com 1 é /dev/ttyS0).");

  // Held by another program: the lock that a second stand-in would meet.
  sim.UsaComoCom(1);
  const int outro = open(sim.Dispositivo().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(outro, 0);
  ASSERT_EQ(flock(outro, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(Abre(), QUORVEL_OCUPADO);
  const std::string ocupada = ecf::MensagemFalhaAbertura(1, 115200, QUORVEL_OCUPADO);
  EXPECT_EQ(ocupada, "Erro Ao Abrir a Porta: Com 1 a 115200 bit/s (ECFOpenSerial devolveu -5): " +
                         sim.Dispositivo() + " está em uso por outro programa (" +
                         std::strerror(EBUSY) +
                         "). Outro programa está usando a porta: feche-o (fuser -v " +
                         sim.Dispositivo() + " mostra qual) e tente de novo.");
  close(outro);

  ASSERT_EQ(Abre(), QUORVEL_OK);
  abertura = ecf::UltimaAbertura();
  ASSERT_TRUE(abertura);
  EXPECT_EQ(abertura->falha, ecf::Abertura::Falha::Nenhuma);
  EXPECT_EQ(abertura->dispositivo, sim.Dispositivo());
  EXPECT_EQ(abertura->motivo, "");
}
