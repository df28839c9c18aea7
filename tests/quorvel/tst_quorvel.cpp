// The stand-in's four functions called directly (the library loaded by its path), against the
// simulated printer on a pty.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "quorvel.h"
#include "tests/support/simulador.h"

using namespace std::string_literals;

namespace {

struct Biblioteca {
  Biblioteca() {
    void *h = dlopen(QUORVEL_SO, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) throw std::runtime_error(dlerror());
    abre = reinterpret_cast<ECFOpenSerial_t>(dlsym(h, "ECFOpenSerial"));
    fecha = reinterpret_cast<ECFCloseSerial_t>(dlsym(h, "ECFCloseSerial"));
    escreve = reinterpret_cast<ECFWriteSerial_t>(dlsym(h, "ECFWriteSerial"));
    le = reinterpret_cast<ECFReadSerial_t>(dlsym(h, "ECFReadSerial"));
    if (!abre || !fecha || !escreve || !le) throw std::runtime_error("função ausente");
  }
  ECFOpenSerial_t abre;
  ECFCloseSerial_t fecha;
  ECFWriteSerial_t escreve;
  ECFReadSerial_t le;
};

Biblioteca &Q() {
  static Biblioteca b;
  return b;
}

class Quorvel : public ::testing::Test {
 protected:
  void SetUp() override { Q().fecha(); }
  void TearDown() override { Q().fecha(); }

  int16_t Abre(int32_t porta = 2, int32_t velo = 115200, const char *tipo = "serial") {
    return Q().abre(porta, velo, 10, 1, 1, tipo);
  }
  int16_t Escreve(const std::string &q) {
    return Q().escreve(q.data(), static_cast<int16_t>(q.size()), "Serial");
  }
  // Reads until a non-zero result, eleven times at most, as the command exchange does.
  int16_t Responde(std::string &resposta, int32_t tamanho = 1024) {
    resposta.assign(static_cast<size_t>(std::max(tamanho, 0)) + 8, '#');
    int16_t r = 0;
    for (int i = 0; i < 11 && r == 0; ++i) r = Q().le(resposta.data(), tamanho, "Serial");
    return r;
  }
};

}  // namespace

struct CasoAbertura {
  const char *nome;
  int32_t porta;
  int32_t velocidade;
  const char *tipo;
  const char *dispositivo;  // QUORVEL_COM2, or nullptr for the simulator's pty
  int16_t esperado;
};

TEST_F(Quorvel, AberturaDaUmCodigoPorCausa) {
  Simulador sim;
  sim.UsaComoCom(2);
  const CasoAbertura casos[] = {
      {"porta 0", 0, 9600, "serial", nullptr, QUORVEL_PORTA_INVALIDA},
      {"porta 6", 6, 9600, "serial", nullptr, QUORVEL_PORTA_INVALIDA},
      {"porta negativa", -1, 9600, "serial", nullptr, QUORVEL_PORTA_INVALIDA},
      {"velocidade 0", 2, 0, "serial", nullptr, QUORVEL_VELOCIDADE_INVALIDA},
      {"velocidade 4800", 2, 4800, "serial", nullptr, QUORVEL_VELOCIDADE_INVALIDA},
      {"velocidade 115201", 2, 115201, "serial", nullptr, QUORVEL_VELOCIDADE_INVALIDA},
      {"tipo vazio", 2, 9600, "", nullptr, QUORVEL_TIPO_INVALIDO},
      {"tipo nulo", 2, 9600, nullptr, nullptr, QUORVEL_TIPO_INVALIDO},
      {"tipo usb", 2, 9600, "usb", nullptr, QUORVEL_TIPO_INVALIDO},
      {"tipo com espaço", 2, 9600, "serial ", nullptr, QUORVEL_TIPO_INVALIDO},
      {"dispositivo ausente", 2, 9600, "serial", "/nao/existe/tty", QUORVEL_SEM_DISPOSITIVO},
      {"não é terminal", 2, 9600, "serial", "/dev/null", QUORVEL_NAO_SERIAL},
      {"tipo em maiúsculas", 2, 9600, "SERIAL", nullptr, QUORVEL_OK},
      {"tipo Serial", 2, 19200, "Serial", nullptr, QUORVEL_OK},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    ASSERT_EQ(Abre(), QUORVEL_OK);  // each case starts on an open link
    if (c.dispositivo != nullptr) setenv("QUORVEL_COM2", c.dispositivo, 1);
    EXPECT_EQ(Q().abre(c.porta, c.velocidade, 10, 1, 1, c.tipo), c.esperado);
    // A failed open leaves the link closed; a good one leaves it working.
    std::string resposta;
    if (c.esperado == QUORVEL_OK) {
      EXPECT_EQ(Escreve("*38|001"), 7);
      EXPECT_GT(Responde(resposta), 0);
    } else {
      EXPECT_EQ(Escreve("*38|001"), QUORVEL_FECHADO);
    }
    sim.UsaComoCom(2);
  }
}

TEST_F(Quorvel, CadaVelocidadeAbreEFala) {
  Simulador sim;
  sim.UsaComoCom(5);
  for (int32_t v : {9600, 19200, 38400, 57600, 115200}) {
    SCOPED_TRACE(v);
    ASSERT_EQ(Abre(5, v), QUORVEL_OK);
    EXPECT_EQ(Escreve("*38|" + std::to_string(v)), 4 + static_cast<int>(std::to_string(v).size()));
    std::string resposta;
    EXPECT_EQ(Responde(resposta), 2);
    EXPECT_EQ(resposta.substr(0, 2), "OK");
  }
  EXPECT_EQ(sim.Linhas(), (std::vector<std::string>{"*38|9600", "*38|19200", "*38|38400",
                                                    "*38|57600", "*38|115200"}));
}

TEST_F(Quorvel, DispositivoOcupadoPorOutroProcesso) {
  Simulador sim;
  sim.UsaComoCom(3);
  // The lock another program would hold: flock on its own open file description.
  const int outro = open(sim.Dispositivo().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(outro, 0);
  ASSERT_EQ(flock(outro, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(Abre(3), QUORVEL_OCUPADO);
  close(outro);
  EXPECT_EQ(Abre(3), QUORVEL_OK);
}

TEST_F(Quorvel, SegundaAberturaReabreEFechaDuasVezes) {
  Simulador sim;
  sim.UsaComoCom(1);
  std::string resposta;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(Abre(1), QUORVEL_OK);
    ASSERT_EQ(Abre(1), QUORVEL_OK);
    EXPECT_EQ(Escreve("*38|00" + std::to_string(i)), 7);
    EXPECT_EQ(Responde(resposta), 2);
    EXPECT_EQ(Q().fecha(), QUORVEL_OK);
    EXPECT_EQ(Q().fecha(), QUORVEL_OK);
  }
  EXPECT_EQ(sim.Linhas().size(), 3u);
}

TEST_F(Quorvel, LigacaoFechadaRecusaEscritaELeituraSemTocarNoBuffer) {
  std::string buffer(16, 'z');
  EXPECT_EQ(Escreve("*38|001"), QUORVEL_FECHADO);
  EXPECT_EQ(Q().le(buffer.data(), 16, "Serial"), QUORVEL_FECHADO);
  EXPECT_EQ(buffer, std::string(16, 'z'));
}

TEST_F(Quorvel, TamanhosForaDaFaixa) {
  Simulador sim;
  sim.UsaComoCom(1);
  ASSERT_EQ(Abre(1), QUORVEL_OK);
  const char quadro[] = "*38|001";
  EXPECT_EQ(Q().escreve(quadro, 0, "Serial"), QUORVEL_TAMANHO_INVALIDO);
  EXPECT_EQ(Q().escreve(quadro, -1, "Serial"), QUORVEL_TAMANHO_INVALIDO);
  EXPECT_EQ(Q().escreve(nullptr, 3, "Serial"), QUORVEL_TAMANHO_INVALIDO);
  EXPECT_EQ(Q().escreve(quadro, 7, "usb"), QUORVEL_TIPO_INVALIDO);
  char b[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(Q().le(b, 0, "Serial"), QUORVEL_TAMANHO_INVALIDO);
  EXPECT_EQ(Q().le(b, -1024, "Serial"), QUORVEL_TAMANHO_INVALIDO);
  EXPECT_EQ(Q().le(b, 4, nullptr), QUORVEL_TIPO_INVALIDO);
  EXPECT_EQ(std::string(b, 4), "abcd");
  EXPECT_TRUE(sim.Linhas().empty());
}

TEST_F(Quorvel, CadaValorDeByteViajaInclusiveZeroECr) {
  Simulador sim;
  sim.UsaComoCom(1);
  ASSERT_EQ(Abre(1), QUORVEL_OK);
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  const std::string linha = "*38|" + bytes;
  std::string resposta;
  EXPECT_EQ(Escreve(linha), 260);
  EXPECT_EQ(Responde(resposta), 2);
  // The largest frame a caller can give.
  const std::string maior = "*38|" + std::string(32763, 'M');
  EXPECT_EQ(Escreve(maior), 32767);
  EXPECT_EQ(Responde(resposta), 2);
  EXPECT_EQ(sim.Linhas(), (std::vector<std::string>{"*38|" + Escapado(bytes), maior}));
}

TEST_F(Quorvel, LeituraNuncaPassaDoTamanhoDado) {
  Simulador sim;
  sim.UsaComoCom(1);
  ASSERT_EQ(Abre(1), QUORVEL_OK);
  const std::string leiaute = "123" + std::string(197, 'L');
  std::string resposta;
  ASSERT_EQ(Escreve("*38|" + leiaute), 204);
  ASSERT_EQ(Responde(resposta), 2);

  struct Caso {
    int32_t tamanho;
    int16_t esperado;
  };
  for (const Caso c : {Caso{1, 1}, Caso{10, 10}, Caso{200, 200}, Caso{1024, 200}}) {
    SCOPED_TRACE(c.tamanho);
    ASSERT_EQ(Escreve("?38|123"), 7);
    EXPECT_EQ(Responde(resposta, c.tamanho), c.esperado);
    const size_t n = static_cast<size_t>(c.esperado);
    EXPECT_EQ(resposta.substr(0, n), leiaute.substr(0, n));
    // Everything past the bytes copied is as the caller left it.
    EXPECT_EQ(resposta.find_first_not_of('#', n), std::string::npos);
  }
}

TEST_F(Quorvel, RespostaAtrasadaDeOutroComandoNaoEhTomadaPorEsta) {
  // Answers come later than one read waits, so the first read of a command gives 0.
  Simulador sim({"--delay", std::to_string(QUORVEL_ESPERA_LEITURA_MS + 150)});
  sim.UsaComoCom(1);
  ASSERT_EQ(Abre(1), QUORVEL_OK);
  std::string resposta;
  ASSERT_EQ(Escreve("*38|AAA1"), 8);
  ASSERT_EQ(Responde(resposta), 2);
  ASSERT_EQ(Escreve("*38|BBB2"), 8);
  ASSERT_EQ(Responde(resposta), 2);
  ASSERT_EQ(Escreve("?38|AAA"), 7);
  char b[16];
  EXPECT_EQ(Q().le(b, sizeof b, "Serial"), 0);  // gave up on this one
  ASSERT_EQ(Escreve("?38|BBB"), 7);
  EXPECT_EQ(Responde(resposta), 4);
  EXPECT_EQ(resposta.substr(0, 4), "BBB2");
  // Nothing is owed now: a read answers 0 at once.
  EXPECT_EQ(Q().le(b, sizeof b, "Serial"), 0);
}

// A line that sends garbage without pause (a babbling device, noise on a long cable): the read
// must end at its own deadline, not wait for the line to fall quiet nor restart its wait at
// every byte. The babbler stops by itself far past that deadline, so a read that does not end
// fails instead of hanging.
TEST_F(Quorvel, LinhaQueNaoParaDeFalarNaoPrendeALeitura) {
  const int mestre = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(mestre, 0);
  ASSERT_EQ(grantpt(mestre), 0);
  ASSERT_EQ(unlockpt(mestre), 0);
  setenv("QUORVEL_COM4", ptsname(mestre), 1);
  ASSERT_EQ(Abre(4), QUORVEL_OK);
  ASSERT_EQ(Escreve("*38|001"), 7);

  std::atomic<bool> para{false};
  std::atomic<bool> venceu{false};
  std::thread tagarela([&] {
    const std::string lixo(4096, '\x55');  // never 0x02: no frame ever starts
    const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!para) {
      if (std::chrono::steady_clock::now() >= fim) {
        venceu = true;
        return;
      }
      // No pause on a full line: the next byte is written the moment there is room.
      if (write(mestre, lixo.data(), lixo.size()) < 0) std::this_thread::yield();
    }
  });
  char b[16];
  const auto inicio = std::chrono::steady_clock::now();
  const int16_t r = Q().le(b, sizeof b, "Serial");
  const auto gasto = std::chrono::steady_clock::now() - inicio;
  const bool aindaFalava = !venceu;
  para = true;
  tagarela.join();
  Q().fecha();
  close(mestre);
  unsetenv("QUORVEL_COM4");

  EXPECT_TRUE(aindaFalava) << "the read ended only when the line fell quiet";
  EXPECT_EQ(r, QUORVEL_RESPOSTA_QUEBRADA);  // only garbage came within the wait
  // An upper bound against hanging, with room for a loaded machine, not a speed goal.
  EXPECT_LT(gasto, std::chrono::milliseconds(QUORVEL_ESPERA_LEITURA_MS + 5000));
}
