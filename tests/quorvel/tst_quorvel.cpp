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
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "caminhos.h"
#include "quorvel.h"
#include "quorvel/escapa.h"
#include "quorvel/protocolo.h"
#include "tests/support/simulador.h"

using simulador::Simulador;

using namespace std::string_literals;

namespace {

struct Biblioteca {
  Biblioteca() {
    void *h = dlopen(caminho::kQuorvelSo, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) throw std::runtime_error(dlerror());
    abre = reinterpret_cast<ECFOpenSerial_t>(dlsym(h, "ECFOpenSerial"));
    fecha = reinterpret_cast<ECFCloseSerial_t>(dlsym(h, "ECFCloseSerial"));
    escreve = reinterpret_cast<ECFWriteSerial_t>(dlsym(h, "ECFWriteSerial"));
    le = reinterpret_cast<ECFReadSerial_t>(dlsym(h, "ECFReadSerial"));
    ultima = reinterpret_cast<QuorvelUltimaAbertura_t>(dlsym(h, "QuorvelUltimaAbertura"));
    if (!abre || !fecha || !escreve || !le || !ultima) throw std::runtime_error("função ausente");
  }
  ECFOpenSerial_t abre;
  ECFCloseSerial_t fecha;
  ECFWriteSerial_t escreve;
  ECFReadSerial_t le;
  QuorvelUltimaAbertura_t ultima;
};

// What QuorvelUltimaAbertura tells of the last open.
struct Relato {
  int16_t tipo;
  std::string dispositivo;
  std::string motivo;
};

Biblioteca &Q() {
  static Biblioteca b;
  return b;
}

class Quorvel : public ::testing::Test {
 protected:
  void SetUp() override { Q().fecha(); }
  void TearDown() override { Q().fecha(); }

  static Relato UltimaAbertura() {
    char dispositivo[256];
    char motivo[256];
    const int16_t tipo = Q().ultima(dispositivo, sizeof dispositivo, motivo, sizeof motivo);
    return {tipo, dispositivo, motivo};
  }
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
  int16_t relato;      // the kind that QuorvelUltimaAbertura gives after it
  const char *motivo;  // a part of its reason ("" when it opened)
};

TEST_F(Quorvel, AberturaDaUmCodigoPorCausa) {
  Simulador sim;
  sim.UsaComoCom(2);
  const CasoAbertura casos[] = {
      {"porta 0", 0, 9600, "serial", nullptr, QUORVEL_PORTA_INVALIDA, QUORVEL_ABERTURA_OUTRA,
       "porta 0 fora de 1 a 5"},
      {"porta 6", 6, 9600, "serial", nullptr, QUORVEL_PORTA_INVALIDA, QUORVEL_ABERTURA_OUTRA,
       "porta 6"},
      {"porta negativa", -1, 9600, "serial", nullptr, QUORVEL_PORTA_INVALIDA,
       QUORVEL_ABERTURA_OUTRA, "porta -1"},
      {"velocidade 0", 2, 0, "serial", nullptr, QUORVEL_VELOCIDADE_INVALIDA, QUORVEL_ABERTURA_OUTRA,
       "velocidade 0 não aceita"},
      {"velocidade 4800", 2, 4800, "serial", nullptr, QUORVEL_VELOCIDADE_INVALIDA,
       QUORVEL_ABERTURA_OUTRA, "velocidade 4800"},
      {"velocidade 115201", 2, 115201, "serial", nullptr, QUORVEL_VELOCIDADE_INVALIDA,
       QUORVEL_ABERTURA_OUTRA, "velocidade 115201"},
      {"tipo vazio", 2, 9600, "", nullptr, QUORVEL_TIPO_INVALIDO, QUORVEL_ABERTURA_OUTRA,
       "tipo diferente de \"serial\""},
      {"tipo nulo", 2, 9600, nullptr, nullptr, QUORVEL_TIPO_INVALIDO, QUORVEL_ABERTURA_OUTRA,
       "tipo"},
      {"tipo usb", 2, 9600, "usb", nullptr, QUORVEL_TIPO_INVALIDO, QUORVEL_ABERTURA_OUTRA, "tipo"},
      {"tipo com espaço", 2, 9600, "serial ", nullptr, QUORVEL_TIPO_INVALIDO,
       QUORVEL_ABERTURA_OUTRA, "tipo"},
      {"dispositivo ausente", 2, 9600, "serial", "/nao/existe/tty", QUORVEL_SEM_DISPOSITIVO,
       QUORVEL_ABERTURA_AUSENTE, std::strerror(ENOENT)},
      {"não é terminal", 2, 9600, "serial", "/dev/null", QUORVEL_NAO_SERIAL, QUORVEL_ABERTURA_OUTRA,
       std::strerror(ENOTTY)},
      {"tipo em maiúsculas", 2, 9600, "SERIAL", nullptr, QUORVEL_OK, QUORVEL_ABERTURA_OK, ""},
      {"tipo Serial", 2, 19200, "Serial", nullptr, QUORVEL_OK, QUORVEL_ABERTURA_OK, ""},
      // A name that is not UTF-8 comes back as UTF-8, its bad byte replaced.
      {"nome fora do utf8", 2, 9600, "serial", "/nao/existe/tty\xff", QUORVEL_SEM_DISPOSITIVO,
       QUORVEL_ABERTURA_AUSENTE, std::strerror(ENOENT)},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    ASSERT_EQ(Abre(), QUORVEL_OK);  // each case starts on an open link
    if (c.dispositivo != nullptr) setenv("QUORVEL_COM2", c.dispositivo, 1);
    EXPECT_EQ(Q().abre(c.porta, c.velocidade, 10, 1, 1, c.tipo), c.esperado);
    // The account names the device tried (none for a port out of range) and the reason.
    const Relato relato = UltimaAbertura();
    EXPECT_EQ(relato.tipo, c.relato);
    std::string tentado = c.porta >= 1 && c.porta <= 5 ? std::getenv("QUORVEL_COM2") : "";
    if (tentado.ends_with('\xff')) tentado.replace(tentado.size() - 1, 1, "\xEF\xBF\xBD");
    EXPECT_EQ(relato.dispositivo, tentado);
    if (*c.motivo == '\0')
      EXPECT_EQ(relato.motivo, "");
    else
      EXPECT_NE(relato.motivo.find(c.motivo), std::string::npos) << relato.motivo;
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
  const Relato ocupada = UltimaAbertura();
  EXPECT_EQ(ocupada.tipo, QUORVEL_ABERTURA_OCUPADA);
  EXPECT_EQ(ocupada.dispositivo, sim.Dispositivo());
  EXPECT_EQ(ocupada.motivo, std::strerror(EBUSY));
  close(outro);
  EXPECT_EQ(Abre(3), QUORVEL_OK);
  const Relato aberta = UltimaAbertura();
  EXPECT_EQ(aberta.tipo, QUORVEL_ABERTURA_OK);
  EXPECT_EQ(aberta.dispositivo, sim.Dispositivo());
  EXPECT_EQ(aberta.motivo, "");
}

// The account's texts are cut to the buffers given, never past them, and never inside a UTF-8
// character; a null buffer or a size below 1 is left alone.
TEST_F(Quorvel, UltimaAberturaCabeNoQueRecebe) {
  const std::string longo = "/nao/existe/\xC3\xA7\xC3\xA7\xC3\xA7";  // "ççç" at the end
  setenv("QUORVEL_COM4", longo.c_str(), 1);
  ASSERT_EQ(Abre(4, 9600), QUORVEL_SEM_DISPOSITIVO);
  struct Caso {
    int32_t tamanho;
    std::string esperado;
  };
  const Caso casos[] = {
      {1, ""},
      {13, "/nao/existe/"},
      {14, "/nao/existe/"},  // a 'ç' would need two bytes and the zero
      {15, "/nao/existe/\xC3\xA7"},
      {static_cast<int32_t>(longo.size()), longo.substr(0, longo.size() - 2)},
      {static_cast<int32_t>(longo.size()) + 1, longo},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.tamanho);
    std::string buffer(64, '#');
    EXPECT_EQ(Q().ultima(buffer.data(), c.tamanho, nullptr, 0), QUORVEL_ABERTURA_AUSENTE);
    EXPECT_EQ(buffer.substr(0, buffer.find('\0')), c.esperado);
    EXPECT_EQ(buffer.substr(static_cast<size_t>(c.tamanho)),
              std::string(64 - static_cast<size_t>(c.tamanho), '#'));
  }
  std::string intacto(8, '#');
  EXPECT_EQ(Q().ultima(intacto.data(), 0, nullptr, 100), QUORVEL_ABERTURA_AUSENTE);
  EXPECT_EQ(intacto, std::string(8, '#'));
  unsetenv("QUORVEL_COM4");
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
  EXPECT_EQ(sim.Linhas(), (std::vector<std::string>{"*38|" + quorvel::Escapa(bytes), maior}));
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

namespace {

// A printer played by the test: the master side of a pty whose slave is Com `porta`. It reads
// the stand-in's frames and answers (or not) exactly as each test scripts.
class Par {
 public:
  explicit Par(int porta) : porta_(porta) {
    fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0)
      throw std::runtime_error("pseudo-terminal");
    dispositivo_ = ptsname(fd_);
    // As the simulated printer does: the line raw, and a slave of its own kept open, so that the
    // settings the stand-in finds, and puts back at its close, are a printer line's (a pty
    // left cooked would echo the printer's bytes back to it while the port is closed).
    escravo_ = open(dispositivo_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    if (escravo_ < 0 || tcgetattr(escravo_, &t) != 0) throw std::runtime_error("pseudo-terminal");
    cfmakeraw(&t);
    if (tcsetattr(escravo_, TCSANOW, &t) != 0) throw std::runtime_error("pseudo-terminal");
    setenv(("QUORVEL_COM" + std::to_string(porta_)).c_str(), dispositivo_.c_str(), 1);
  }
  ~Par() {
    Desliga();
    if (escravo_ >= 0) close(escravo_);
    unsetenv(("QUORVEL_COM" + std::to_string(porta_)).c_str());
  }
  Par(const Par &) = delete;
  Par &operator=(const Par &) = delete;

  const std::string &Dispositivo() const { return dispositivo_; }

  // The next whole frame from the stand-in, waiting at most 10 s (a bound against hanging).
  quorvel::Quadro Proximo() {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      quorvel::Analise a = quorvel::Analisa(lido_);
      if (a.estado != quorvel::Estado::Falta) {
        lido_.erase(0, a.consumidos);
        if (a.estado != quorvel::Estado::Inteiro) throw std::runtime_error("quadro inválido");
        return a.quadro;
      }
      const auto resta =
          std::chrono::ceil<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (resta.count() <= 0 || poll(&p, 1, static_cast<int>(resta.count())) <= 0)
        throw std::runtime_error("nenhum quadro do stand-in");
      char bloco[4096];
      const ssize_t n = read(fd_, bloco, sizeof bloco);
      if (n > 0) lido_.append(bloco, static_cast<size_t>(n));
    }
  }
  void Responde(uint8_t seq, const std::string &dados = "OK") const {
    const std::string q = quorvel::Monta(quorvel::kAceite, seq, dados);
    if (write(fd_, q.data(), q.size()) != static_cast<ssize_t>(q.size()))
      throw std::runtime_error("escrita no pty");
  }
  // Closes the master: the stand-in's side sees the line hang up.
  void Desliga() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int porta_;
  int fd_ = -1;
  int escravo_ = -1;
  std::string dispositivo_;
  std::string lido_;
};

}  // namespace

// An answer owed to a frame whose reads gave up must never be taken for a later command, even
// when that command's write was refused and nothing new went out.
TEST_F(Quorvel, RespostaDevidaNaoContaDepoisDeEscritaRecusada) {
  Par par(4);
  ASSERT_EQ(Abre(4), QUORVEL_OK);
  ASSERT_EQ(Escreve("*38|001A"), 8);
  const quorvel::Quadro primeiro = par.Proximo();
  char b[16];
  ASSERT_EQ(Q().le(b, sizeof b, "Serial"), 0);  // the printer is slow: this read gives up

  struct Recusa {
    const char *nome;
    const char *quadro;
    const char *tipo;
    int16_t tamanho;
    int16_t esperado;
  };
  const Recusa recusas[] = {
      {"tamanho 0", "*38|002B", "Serial", 0, QUORVEL_TAMANHO_INVALIDO},
      {"tamanho negativo", "*38|002B", "Serial", -1, QUORVEL_TAMANHO_INVALIDO},
      {"sem quadro", nullptr, "Serial", 8, QUORVEL_TAMANHO_INVALIDO},
      {"tipo inválido", "*38|002B", "usb", 8, QUORVEL_TIPO_INVALIDO},
  };
  for (const auto &r : recusas) {
    SCOPED_TRACE(r.nome);
    ASSERT_EQ(Escreve("*38|001A"), 8);
    const quorvel::Quadro devido = par.Proximo();
    ASSERT_EQ(Q().le(b, sizeof b, "Serial"), 0);
    EXPECT_EQ(Q().escreve(r.quadro, r.tamanho, r.tipo), r.esperado);
    // The late answers arrive now, the earlier frame's among them.
    par.Responde(primeiro.seq);
    par.Responde(devido.seq);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(Q().le(b, sizeof b, "Serial"), 0) << i;
  }
}

// An acknowledgement without data (the simulator always sends some) still confirms the
// command: the read gives 1, and writes nothing into the caller's buffer.
TEST_F(Quorvel, AceiteVazioContaUm) {
  Par par(4);
  ASSERT_EQ(Abre(4), QUORVEL_OK);
  ASSERT_EQ(Escreve("*38|001A"), 8);
  par.Responde(par.Proximo().seq, "");
  std::string resposta;
  EXPECT_EQ(Responde(resposta, 16), 1);
  EXPECT_EQ(resposta.find_first_not_of('#'), std::string::npos) << "nothing copied";
}

// A late answer to the previous link's frame reaches the new link: it must not be taken for
// the new link's first frame.
TEST_F(Quorvel, ReaberturaNaoReiniciaANumeracao) {
  Par par(4);
  ASSERT_EQ(Abre(4), QUORVEL_OK);
  ASSERT_EQ(Escreve("*38|001A"), 8);
  const quorvel::Quadro antigo = par.Proximo();
  char b[16];
  ASSERT_EQ(Q().le(b, sizeof b, "Serial"), 0);
  ASSERT_EQ(Q().fecha(), QUORVEL_OK);

  ASSERT_EQ(Abre(4), QUORVEL_OK);
  ASSERT_EQ(Escreve("*38|002B"), 8);
  const quorvel::Quadro novo = par.Proximo();
  EXPECT_NE(novo.seq, antigo.seq);
  par.Responde(antigo.seq, "VELHA");
  EXPECT_EQ(Q().le(b, sizeof b, "Serial"), 0);
  par.Responde(novo.seq, "NOVA");
  std::string resposta;
  EXPECT_EQ(Responde(resposta), 4);
  EXPECT_EQ(resposta.substr(0, 4), "NOVA");
}

// What a line holds when the link opens belongs to an earlier link and is discarded.
TEST_F(Quorvel, AberturaDescartaOQueALinhaTinha) {
  Par par(4);
  ASSERT_EQ(Abre(4), QUORVEL_OK);
  ASSERT_EQ(Escreve("*38|001A"), 8);
  const quorvel::Quadro q = par.Proximo();
  ASSERT_EQ(Q().fecha(), QUORVEL_OK);
  // Answers to every number the new link could use, waiting on the line before it opens.
  for (int seq = 0; seq < 256; ++seq) par.Responde(static_cast<uint8_t>(seq), "VELHA");
  ASSERT_EQ(Abre(4), QUORVEL_OK);
  ASSERT_EQ(Escreve("*38|002B"), 8);
  const quorvel::Quadro novo = par.Proximo();
  EXPECT_NE(novo.seq, q.seq);
  char b[16];
  EXPECT_EQ(Q().le(b, sizeof b, "Serial"), 0);
}

// A port only opened and closed (the program's --sonda) is left as it was found: its settings
// put back, the input waiting on it still there for whoever reads it next. A load's close puts
// the settings back too.
TEST_F(Quorvel, FechamentoDevolveAPortaComoAchou) {
  Par par(4);
  // A slave of the test's own keeps the terminal's settings between opens, as a real port's
  // driver does.
  const int escravo = open(par.Dispositivo().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(escravo, 0);
  termios antes{};
  ASSERT_EQ(tcgetattr(escravo, &antes), 0);
  antes.c_lflag = (antes.c_lflag | ICANON) & ~(ECHO | ECHONL);  // no echo back to the printer
  antes.c_iflag |= ICRNL | IXON;
  antes.c_cflag = (antes.c_cflag & ~CSIZE) | CS7 | PARENB;
  ASSERT_EQ(cfsetispeed(&antes, B2400), 0);
  ASSERT_EQ(cfsetospeed(&antes, B2400), 0);
  ASSERT_EQ(tcsetattr(escravo, TCSANOW, &antes), 0);
  ASSERT_EQ(tcgetattr(escravo, &antes), 0);
  auto igual = [&](const char *quando) {
    termios agora{};
    ASSERT_EQ(tcgetattr(escravo, &agora), 0);
    EXPECT_EQ(agora.c_iflag, antes.c_iflag) << quando;
    EXPECT_EQ(agora.c_oflag, antes.c_oflag) << quando;
    EXPECT_EQ(agora.c_cflag, antes.c_cflag) << quando;
    EXPECT_EQ(agora.c_lflag, antes.c_lflag) << quando;
    EXPECT_EQ(cfgetispeed(&agora), B2400) << quando;
    EXPECT_EQ(std::string(agora.c_cc, agora.c_cc + NCCS),
              std::string(antes.c_cc, antes.c_cc + NCCS))
        << quando;
  };

  par.Responde(7, "PENDENTE\n");
  ASSERT_EQ(Abre(4, 115200), QUORVEL_OK);
  termios cru{};
  ASSERT_EQ(tcgetattr(escravo, &cru), 0);
  EXPECT_EQ(cru.c_lflag & ICANON, 0u) << "the open did not set the port raw";
  ASSERT_EQ(Q().fecha(), QUORVEL_OK);
  igual("after an open and a close");
  // The line the printer had sent is still there, whole, in the settings found.
  char bloco[64];
  const ssize_t n = read(escravo, bloco, sizeof bloco);
  ASSERT_GT(n, 0) << "the open discarded the input waiting on the line";
  EXPECT_NE(std::string(bloco, static_cast<size_t>(n)).find("PENDENTE"), std::string::npos);

  ASSERT_EQ(Abre(4, 9600), QUORVEL_OK);
  ASSERT_EQ(Escreve("*38|001A"), 8);
  par.Responde(par.Proximo().seq);
  std::string resposta;
  EXPECT_EQ(Responde(resposta), 2);
  ASSERT_EQ(Q().fecha(), QUORVEL_OK);
  igual("after a load's close");
  close(escravo);
}

// A hung-up pty reports an error beside the hang-up; the caller is told of the hang-up.
TEST_F(Quorvel, DesligamentoDaOCodigoDeDesligamento) {
  for (const bool devido : {true, false}) {
    SCOPED_TRACE(devido ? "resposta devida" : "nada devido");
    Par par(4);
    ASSERT_EQ(Abre(4), QUORVEL_OK);
    if (devido) {
      ASSERT_EQ(Escreve("*38|001A"), 8);
      par.Proximo();
    }
    par.Desliga();
    char b[16];
    EXPECT_EQ(Q().le(b, sizeof b, "Serial"), QUORVEL_DESLIGADO);
    EXPECT_EQ(Escreve("*38|002B"), QUORVEL_DESLIGADO);
    EXPECT_EQ(Q().le(b, sizeof b, "Serial"), QUORVEL_DESLIGADO);
    Q().fecha();
  }
}

namespace {

// What the library writes to standard error while `f` runs.
template <typename F>
std::string ErroPadrao(F f) {
  char nome[] = "/tmp/quorvel-rastro-XXXXXX";
  const int arquivo = mkstemp(nome);
  if (arquivo < 0) throw std::runtime_error("mkstemp");
  unlink(nome);
  // stderr is unbuffered: what the library writes goes straight to the descriptor.
  const int salvo = dup(STDERR_FILENO);
  if (salvo < 0 || dup2(arquivo, STDERR_FILENO) < 0) throw std::runtime_error("dup2");
  f();
  if (dup2(salvo, STDERR_FILENO) < 0) throw std::runtime_error("dup2");
  close(salvo);
  std::string texto;
  char bloco[4096];
  lseek(arquivo, 0, SEEK_SET);
  for (ssize_t n; (n = read(arquivo, bloco, sizeof bloco)) > 0;)
    texto.append(bloco, static_cast<size_t>(n));
  close(arquivo);
  return texto;
}

}  // namespace

TEST_F(Quorvel, RastroNomeiaDispositivoEErroSoQuandoPedido) {
  setenv("QUORVEL_COM2", "/nao/existe/tty", 1);
  const auto abre = [this] { EXPECT_EQ(Abre(2, 9600), QUORVEL_SEM_DISPOSITIVO); };

  unsetenv("QUORVEL_DEBUG");
  EXPECT_EQ(ErroPadrao(abre), "");
  setenv("QUORVEL_DEBUG", "0", 1);
  EXPECT_EQ(ErroPadrao(abre), "");

  setenv("QUORVEL_DEBUG", "1", 1);
  const std::string rastro = ErroPadrao(abre);
  EXPECT_NE(rastro.find("/nao/existe/tty"), std::string::npos) << rastro;
  EXPECT_NE(rastro.find("9600"), std::string::npos) << rastro;
  EXPECT_NE(rastro.find(std::strerror(ENOENT)), std::string::npos) << rastro;

  // A frame and its answer's class, over a working link.
  Par par(2);
  const std::string conversa = ErroPadrao([&] {
    ASSERT_EQ(Abre(2), QUORVEL_OK);
    ASSERT_EQ(Escreve(std::string("*38|001\x01", 8)), 8);
    par.Responde(par.Proximo().seq);
    char b[16];
    EXPECT_EQ(Q().le(b, sizeof b, "Serial"), 2);
  });
  unsetenv("QUORVEL_DEBUG");
  EXPECT_NE(conversa.find(par.Dispositivo()), std::string::npos) << conversa;
  EXPECT_NE(conversa.find("*38|001\\x01"), std::string::npos) << conversa;
  EXPECT_NE(conversa.find("aceite"), std::string::npos) << conversa;
}
