// The simulated printer spoken to directly: frames written by hand on its pty.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "quorvel/protocolo.h"
#include "tests/support/simulador.h"

using namespace quorvel;
using namespace std::string_literals;

namespace {

// The pty's slave, raw, as a host would hold it.
class Lado {
 public:
  explicit Lado(const std::string &caminho) : fd_(open(caminho.c_str(), O_RDWR | O_NOCTTY)) {
    if (fd_ < 0) throw std::runtime_error("open " + caminho);
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    tcsetattr(fd_, TCSANOW, &t);
  }
  ~Lado() { close(fd_); }

  void Envia(const std::string &bytes) const {
    size_t feito = 0;
    while (feito < bytes.size()) {
      const ssize_t n = write(fd_, bytes.data() + feito, bytes.size() - feito);
      ASSERT_GT(n, 0);
      feito += static_cast<size_t>(n);
    }
  }

  // The next whole frame, waiting at most 10 s (a bound against hanging, not a speed goal).
  Analise Proximo() {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      Analise a = Analisa(lido_);  // not const: returned by move
      if (a.estado == Estado::Inteiro || a.estado == Estado::Quebrado) {
        lido_.erase(0, a.consumidos);
        return a;
      }
      if (a.estado == Estado::Lixo) {
        ADD_FAILURE() << "lixo vindo do simulador";
        lido_.erase(0, a.consumidos);
        continue;
      }
      const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
          limite - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (resta.count() <= 0 || poll(&p, 1, static_cast<int>(resta.count())) <= 0)
        throw std::runtime_error("sem resposta do simulador");
      char bloco[4096];
      const ssize_t n = read(fd_, bloco, sizeof bloco);
      if (n <= 0) throw std::runtime_error("linha desligada");
      lido_.append(bloco, static_cast<size_t>(n));
    }
  }

 private:
  int fd_;
  std::string lido_;
};

std::string Comando(uint8_t seq, const std::string &dados) {
  return Monta(kComando, seq, dados);
}

std::string SemInicio(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(i % 256 == kInicio ? 0 : i % 256));
  return s;
}

}  // namespace

TEST(Simulador, SobreviveALixoEAQuadrosLongosFalsos) {
  Simulador sim;
  Lado lado(sim.Dispositivo());
  // Garbage, then a valid frame: only the frame is answered.
  lado.Envia(SemInicio(70000) + Comando(1, "*38|001A"));
  Analise a = lado.Proximo();
  EXPECT_EQ(a.estado, Estado::Inteiro);
  EXPECT_EQ(a.quadro.tipo, kAceite);
  EXPECT_EQ(a.quadro.seq, 1);

  // A header claiming the largest length, followed by that many bytes of junk: refused as
  // broken, and the next frame is served normally.
  lado.Envia(
      "\x02"
      "C\x07\x7f\xff"s +
      std::string(kMaxDados + 1, '\x55') + Comando(2, "*38|002B"));
  a = lado.Proximo();
  EXPECT_EQ(a.quadro.tipo, kRecusa);
  EXPECT_EQ(a.quadro.seq, 7);
  EXPECT_EQ(a.quadro.dados, "CHK");
  a = lado.Proximo();
  EXPECT_EQ(a.quadro.tipo, kAceite);
  EXPECT_EQ(a.quadro.seq, 2);

  EXPECT_EQ(sim.Linhas(), (std::vector<std::string>{"*38|001A", "*38|002B"}));
}

TEST(Simulador, AtendeDepoisQueOHospedeiroFechaEReabre) {
  Simulador sim;
  for (uint8_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    Lado lado(sim.Dispositivo());
    lado.Envia(Comando(i, "*38|00" + std::to_string(i)));
    const Analise a = lado.Proximo();
    EXPECT_EQ(a.quadro.tipo, kAceite);
    EXPECT_EQ(a.quadro.seq, i);
  }
  EXPECT_EQ(sim.Linhas().size(), 5u);
}

TEST(Simulador, TerminaLimpoComSigterm) {
  Simulador sim;
  {
    Lado lado(sim.Dispositivo());
    lado.Envia(Comando(1, "*38|001"));
    lado.Proximo();
  }
  const int estado = sim.Para();
  ASSERT_TRUE(WIFEXITED(estado)) << estado;
  EXPECT_EQ(WEXITSTATUS(estado), 0);
  EXPECT_EQ(sim.Para(), -1);
}

TEST(Simulador, PausadoPelaVelocidadeAindaRespondeEmOrdem) {
  Simulador sim({"--baud", "9600", "--delay", "5"});
  Lado lado(sim.Dispositivo());
  std::string tudo;
  for (uint8_t i = 0; i < 4; ++i)
    tudo += Comando(i, "*38|10" + std::to_string(i) + std::string(100, 'x'));
  lado.Envia(tudo);
  for (uint8_t i = 0; i < 4; ++i) {
    const Analise a = lado.Proximo();
    EXPECT_EQ(a.quadro.tipo, kAceite);
    EXPECT_EQ(a.quadro.seq, i);
  }
}

struct CasoOpcao {
  const char *nome;
  std::vector<std::string> opcoes;
};

TEST(Simulador, RecusaOpcoesInvalidas) {
  const CasoOpcao casos[] = {
      {"falha desconhecida", {"--fault", "explode"}},
      {"desliga sem número", {"--fault", "hangup-after:"}},
      {"silêncio sem número", {"--fault", "silent-after:"}},
      {"silêncio com número negativo", {"--fault", "silent-after:-1"}},
      {"velocidade não numérica", {"--baud", "rapida"}},
      {"atraso negativo", {"--delay", "-1"}},
      {"opção desconhecida", {"--verbose"}},
      {"pty e dispositivo juntos", {"--device", "/dev/null"}},
      {"valor faltando", {"--baud"}},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_THROW(Simulador{c.opcoes}, std::runtime_error);
  }
}
