// The simulated printer spoken to directly: frames written by hand on its pty.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "quorvel/protocolo.h"
#include "simulator/processo/processo.h"
#include "tests/support/pasta_temporaria.h"
#include "tests/support/simulador.h"

using simulador::AmbienteAtual;
using simulador::IniciaProcesso;
using simulador::ProcessoFilho;
using simulador::Simulador;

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

namespace {

using Relogio = std::chrono::steady_clock;

// The simulator started with exactly these options (no record file unless they name one),
// its standard output on a pipe; killed and reaped when the object goes.
class Processo {
 public:
  explicit Processo(std::vector<std::string> opcoes) {
    std::vector<std::string> args{simulador::ProgramaDoSimulador()};
    args.insert(args.end(), opcoes.begin(), opcoes.end());
    // A sanitized build keeps freed memory in quarantine; the memory measured here is the
    // simulator's own holding, so the quarantine is kept small.
    std::vector<std::string> ambiente;
    for (auto &e : AmbienteAtual())
      if (!e.starts_with("ASAN_OPTIONS=")) ambiente.push_back(std::move(e));
    const char *asan = std::getenv("ASAN_OPTIONS");
    ambiente.push_back("ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") +
                       ":quarantine_size_mb=1");
    const ProcessoFilho filho = IniciaProcesso(args, ambiente);
    pid_ = filho.pid;
    saida_ = filho.saida;
  }
  ~Processo() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(saida_);
  }
  Processo(const Processo &) = delete;
  Processo &operator=(const Processo &) = delete;

  pid_t Pid() const { return pid_; }

  // The first line of its output (the pty's path), waiting at most 10 s.
  std::string Dispositivo() {
    std::string lido;
    while (lido.find('\n') == std::string::npos) {
      if (!Pronta(Relogio::now() + std::chrono::seconds(10))) throw std::runtime_error("sem pty");
      char c;
      if (read(saida_, &c, 1) != 1) throw std::runtime_error("sem pty");
      lido.push_back(c);
    }
    lido.pop_back();
    return lido;
  }

  // A line of /proc/PID/status, such as "VmHWM", as kB.
  long Kb(const std::string &campo) const {
    std::ifstream f("/proc/" + std::to_string(pid_) + "/status");
    for (std::string l; std::getline(f, l);)
      if (l.starts_with(campo + ":")) return std::stol(l.substr(campo.size() + 1));
    throw std::runtime_error("sem " + campo);
  }

  // Where in the kernel it sleeps ("" once it has ended).
  std::string Canal() const {
    std::ifstream f("/proc/" + std::to_string(pid_) + "/wchan");
    std::string c;
    std::getline(f, c);
    return c;
  }

  // Waits up to 60 s (a bound against hanging, with room for a loaded machine and a sanitized
  // build) for a sleep in a kernel function whose name holds `canal`; false if it never got there.
  bool EsperaCanal(const std::string &canal, const std::function<void()> &enquanto = {}) const {
    const auto limite = Relogio::now() + std::chrono::seconds(60);
    while (Canal().find(canal) == std::string::npos) {
      if (Relogio::now() >= limite) return false;
      if (enquanto) enquanto();
      // Nothing to poll on for another process's state: yield between looks.
      std::this_thread::yield();
    }
    return true;
  }

  // SIGTERM, then its exit status as waitpid gives it; -1 if it did not end within 10 s.
  int Termina() {
    kill(pid_, SIGTERM);
    // Its end closes its output: wait for that end of file, bounded.
    const auto limite = Relogio::now() + std::chrono::seconds(10);
    for (char b[256];;) {
      if (!Pronta(limite)) return -1;
      if (read(saida_, b, sizeof b) <= 0) break;
    }
    int estado = 0;
    waitpid(pid_, &estado, 0);
    pid_ = -1;
    return estado;
  }

 private:
  bool Pronta(Relogio::time_point limite) const {
    const auto resta = std::chrono::ceil<std::chrono::milliseconds>(limite - Relogio::now());
    pollfd p{saida_, POLLIN, 0};
    return resta.count() > 0 && poll(&p, 1, static_cast<int>(resta.count())) > 0;
  }

  pid_t pid_ = -1;
  int saida_ = -1;
};

// A temporary folder holding a FIFO named "registro".
struct PastaFifo {
  PastaFifo() : fifo(pasta / "registro") {
    if (mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
  }
  teste::PastaTemporaria pasta{"simulador-fifo"};
  std::string fifo;
};

}  // namespace

// Answers held for their time are bounded like those waiting for the line: a host that floods
// a slow printer cannot make it grow without end.
TEST(Simulador, MemoriaLimitadaSobInundacaoComAtraso) {
  Processo sim({"--pty", "--delay", "60000"});
  Lado lado(sim.Dispositivo());
  const long inicio = sim.Kb("VmRSS");
  std::string bloco;
  for (int i = 0; i < 4096; ++i) bloco += Comando(static_cast<uint8_t>(i), "*38|001");
  constexpr size_t kInundacao = size_t{12} * 1024 * 1024;
  // Each write returns once the simulator has taken the bytes before it off the line.
  for (size_t enviado = 0; enviado < kInundacao; enviado += bloco.size()) lado.Envia(bloco);
  const long pico = sim.Kb("VmHWM");
  std::printf("simulador: VmRSS %ld kB ao começar, VmHWM %ld kB depois de %zu MB de quadros\n",
              inicio, pico, kInundacao >> 20);
  // Unbounded, the held answers take several times the bytes of the frames.
  EXPECT_LT(pico - inicio, 16 * 1024) << "kB";
  EXPECT_EQ(sim.Termina(), 0);
}

struct CasoFifo {
  const char *nome;
  bool leitor;        // a reader opens the FIFO, then never reads
  const char *canal;  // where the simulator blocks
};

// A record FIFO that nobody empties blocks the simulator in its open or in a write; SIGTERM
// still ends it, cleanly.
TEST(Simulador, TerminaComSigtermPresoNoRegistro) {
  const CasoFifo casos[] = {{"abertura", false, "wait_for_partner"},
                            {"escrita", true, "pipe_write"}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    PastaFifo pasta;
    int leitor = -1;
    if (c.leitor) leitor = open(pasta.fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    Processo sim({"--pty", "--record", pasta.fifo});
    if (c.leitor) {
      const int lado = open(sim.Dispositivo().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      ASSERT_GE(lado, 0);
      termios t{};
      tcgetattr(lado, &t);
      cfmakeraw(&t);
      tcsetattr(lado, TCSANOW, &t);
      // Frames until the record's pipe is full and the simulator waits on it.
      std::string quadros;
      for (int i = 0; i < 64; ++i) quadros += Comando(1, "*38|001");
      EXPECT_TRUE(sim.EsperaCanal(c.canal, [&] {
        // As much as the pty takes: what matters is that the record's pipe fills.
        [[maybe_unused]] const ssize_t escritos = write(lado, quadros.data(), quadros.size());
      })) << sim.Canal();
      close(lado);
    } else {
      EXPECT_TRUE(sim.EsperaCanal(c.canal)) << sim.Canal();
    }
    const int estado = sim.Termina();
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
    if (leitor >= 0) close(leitor);
  }
}
