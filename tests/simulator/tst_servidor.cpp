// The paced server against a clock of the test's own: time passes only when the server asks
// to wait for a time, and jumps straight there, so pacing and delays are checked to the
// nanosecond without any real waiting. The line is a socket pair: the server's end, and the
// host's end that the test writes frames to and reads answers from.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "quorvel/protocolo.h"
#include "simulator/servidor.h"

namespace {

using namespace std::chrono_literals;
using simulador::Relogio;
using Instante = Relogio::Instante;

// Ready descriptors are reported at once, with no time passing; a wait with a time limit ends
// at that very time; a wait without one is counted (nothing more would ever happen) and ends.
class RelogioFalso : public Relogio {
 public:
  Instante agora{std::chrono::hours(1)};
  int semFim = 0;

  Instante Agora() override { return agora; }
  short Espera(int fd, short eventos, std::optional<Instante> prazo) override {
    if (fd >= 0 && eventos != 0) {
      pollfd p{fd, eventos, 0};
      if (poll(&p, 1, 0) > 0) return p.revents;
    }
    if (prazo)
      agora = std::max(agora, *prazo);
    else
      ++semFim;
    return 0;
  }
};

// A server on one end of a socket pair, the test at the other, the record kept in memory.
class Bancada {
 public:
  explicit Bancada(simulador::Ritmo ritmo, simulador::Config config = {}) {
    int par[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, par), 0);
    host_ = par[1];
    servidor_.emplace(config, ritmo, simulador::Linha{par[0], -1, "par"}, relogio,
                      [this](const std::string &l) { registro.push_back(l); });
  }
  ~Bancada() {
    servidor_.reset();
    close(host_);
  }

  void Envia(const std::string &bytes) const {
    ASSERT_EQ(write(host_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Runs the server until bytes reach the host; gives them and the time they arrived. None
  // when the server would only wait without end, or the line was closed (then `fechada`).
  struct Chegada {
    std::string bytes;
    Instante quando;
  };
  std::optional<Chegada> Proxima() {
    for (int passo = 0; passo < 1000; ++passo) {
      // A turn writes before it waits: what it wrote left at the time the turn began.
      const int semFim = relogio.semFim;
      const Instante inicio = relogio.agora;
      servidor_->Passo();
      char bloco[4096];
      const ssize_t n = read(host_, bloco, sizeof bloco);
      if (n > 0) return Chegada{std::string(bloco, static_cast<size_t>(n)), inicio};
      if (n == 0) {
        fechada = true;
        return std::nullopt;
      }
      if (relogio.semFim > semFim) return std::nullopt;
    }
    ADD_FAILURE() << "the server neither answered nor settled in 1000 turns";
    return std::nullopt;
  }

  bool LinhaAberta() const { return servidor_->LinhaAberta(); }

  RelogioFalso relogio;
  std::vector<std::string> registro;
  bool fechada = false;

 private:
  int host_ = -1;
  std::optional<simulador::Servidor> servidor_;
};

std::string Comando(uint8_t seq, const std::string &dados) {
  return quorvel::Monta(quorvel::kComando, seq, dados);
}

// A byte's time on a line at `baud` bit/s, 8N1: ten bits (start, eight, stop).
double NsPorByte(long baud) {
  return 10.0 * 1e9 / static_cast<double>(baud);
}

int64_t Ns(std::chrono::nanoseconds d) {
  return d.count();
}

struct CasoRitmo {
  const char *nome;
  long baud;
  int atrasoMs;
};

}  // namespace

// A frame's bytes come in at the line's pace, the answer waits the delay and then goes out
// at the line's pace: the answer reaches the host exactly (frame + answer) bytes x 10 bits
// plus the delay after the frame was sent, never sooner. (A byte's time is kept in whole
// nanoseconds, so each byte may be up to 1 ns short.)
TEST(Servidor, RespostaChegaNoTempoDaLinhaMaisOAtraso) {
  const CasoRitmo casos[] = {
      {"9600 bit/s", 9600, 0},
      {"9600 bit/s e 250 ms de atraso", 9600, 250},
      {"115200 bit/s e 5 ms de atraso", 115200, 5},
      {"sem ritmo, 40 ms de atraso", 0, 40},
      {"sem ritmo nem atraso", 0, 0},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    Bancada b({c.baud, std::chrono::milliseconds(c.atrasoMs)});
    const std::string quadro = Comando(7, "*38|001 LEIAUTE DE TESTE");
    const Instante enviado = b.relogio.agora;
    b.Envia(quadro);
    const auto chegada = b.Proxima();
    ASSERT_TRUE(chegada.has_value());

    const quorvel::Analise a = quorvel::Analisa(chegada->bytes);
    EXPECT_EQ(a.estado, quorvel::Estado::Inteiro);
    EXPECT_EQ(a.quadro.tipo, quorvel::kAceite);
    EXPECT_EQ(a.quadro.seq, 7);
    EXPECT_EQ(a.consumidos, chegada->bytes.size());

    const size_t bytes = quadro.size() + chegada->bytes.size();
    const double linha = c.baud > 0 ? NsPorByte(c.baud) * static_cast<double>(bytes) : 0.0;
    const double esperado = linha + c.atrasoMs * 1e6;
    const int64_t gasto = Ns(chegada->quando - enviado);
    EXPECT_LE(static_cast<double>(gasto), esperado);
    EXPECT_GE(static_cast<double>(gasto), esperado - static_cast<double>(bytes)) << gasto;
    EXPECT_EQ(b.registro, std::vector<std::string>{"*38|001 LEIAUTE DE TESTE\n"});
  }
}

// Two frames sent together: the second answer waits for the line to finish the first, so it
// arrives one answer's line time after it.
TEST(Servidor, RespostasSeguidasOcupamALinhaUmaDepoisDaOutra) {
  Bancada b({9600, 10ms});
  const Instante enviado = b.relogio.agora;
  const std::string quadros = Comando(1, "*38|001 A") + Comando(2, "*38|002 B");
  b.Envia(quadros);
  const auto primeira = b.Proxima();
  const auto segunda = b.Proxima();
  ASSERT_TRUE(primeira && segunda);
  EXPECT_EQ(quorvel::Analisa(primeira->bytes).quadro.seq, 1);
  EXPECT_EQ(quorvel::Analisa(segunda->bytes).quadro.seq, 2);

  const auto porByte = std::chrono::nanoseconds(static_cast<int64_t>(NsPorByte(9600)));
  const auto m = static_cast<long>(primeira->bytes.size());
  const auto n = static_cast<long>(quadros.size());
  EXPECT_EQ(primeira->quando - enviado, porByte * (n + m) + 10ms);
  EXPECT_EQ(segunda->quando - primeira->quando, porByte * m);
  EXPECT_EQ(b.registro.size(), 2u);
}

// A frame cut off in the middle is dropped after a second of silence, in the clock's time, so
// that the next frame is read from its own start.
TEST(Servidor, QuadroPelaMetadeEDescartadoAposUmSegundoDeSilencio) {
  Bancada b({9600, 0ms});
  const std::string cortado = Comando(3, "*38|001 CORTADO");
  const Instante enviado = b.relogio.agora;
  b.Envia(cortado.substr(0, cortado.size() / 2));
  EXPECT_FALSE(b.Proxima().has_value());  // nothing to answer: the server waits for the line
  EXPECT_GE(b.relogio.agora - enviado, simulador::kSilencioParcial);
  EXPECT_LT(b.relogio.agora - enviado, simulador::kSilencioParcial + 100ms);

  b.Envia(Comando(4, "*38|002 INTEIRO"));
  const auto chegada = b.Proxima();
  ASSERT_TRUE(chegada.has_value());
  const quorvel::Analise a = quorvel::Analisa(chegada->bytes);
  EXPECT_EQ(a.quadro.tipo, quorvel::kAceite);
  EXPECT_EQ(a.quadro.seq, 4);
  EXPECT_EQ(b.registro, std::vector<std::string>{"*38|002 INTEIRO\n"});
}

// Faults on the paced line: a silent printer records and never answers; one that hangs up
// after N frames answers those and then closes the line.
TEST(Servidor, FalhasNaLinhaComRitmo) {
  {
    Bancada b({9600, 0ms}, {simulador::Falha::Silencio});
    b.Envia(Comando(1, "*38|001 A"));
    EXPECT_FALSE(b.Proxima().has_value());
    EXPECT_FALSE(b.fechada);
    EXPECT_EQ(b.registro, std::vector<std::string>{"*38|001 A\n"});
  }
  {
    simulador::Config desliga{simulador::Falha::Desliga};
    desliga.desligaApos = 1;
    Bancada b({9600, 0ms}, desliga);
    b.Envia(Comando(1, "*38|001 A"));
    const auto primeira = b.Proxima();
    ASSERT_TRUE(primeira.has_value());
    EXPECT_EQ(quorvel::Analisa(primeira->bytes).quadro.seq, 1);
    b.Envia(Comando(2, "*38|002 B"));
    EXPECT_FALSE(b.Proxima().has_value());
    EXPECT_TRUE(b.fechada);
    EXPECT_FALSE(b.LinhaAberta());
    EXPECT_EQ(b.registro, std::vector<std::string>{"*38|001 A\n"});
  }
}
