// simulador-ecf: a simulated fiscal printer speaking the stand-in's wire protocol on a
// pseudo-terminal (--pty) or a serial port (--device PATH). Runs until a signal ends it; ends
// cleanly (exit 0) on SIGTERM or SIGINT.
//
//   simulador-ecf --pty|--device PATH [--record FILE] [--baud N] [--delay MS]
//                 [--fault silent|silent-after:N|refuse|garble|hangup-after:N]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "quorvel/terminal.h"
#include "quorvel/velocidade.h"
#include "simulator/impressora.h"

namespace {

using Relogio = std::chrono::steady_clock;
using Instante = Relogio::time_point;
using namespace std::chrono_literals;

// Answer bytes held, waiting for their time or for the line to take them; past this answers
// are dropped, as a line with nobody reading would lose them. It bounds the memory whatever
// the delay and however fast frames come.
constexpr size_t kMaxRetido = size_t{64} * 1024;
// When paced, bytes are taken from the pty no further ahead of their line time than a serial
// driver's buffer would hold, so a fast sender is held back as by a real line.
constexpr long kBufferLinha = 4096;
// A frame left half-sent for this long is dropped, so that a stray length cannot swallow the
// next frame for good.
constexpr auto kSilencioParcial = 1s;
// How long to wait before looking again at a line that reports a hang-up.
constexpr auto kEsperaLinha = 50ms;

volatile sig_atomic_t terminar = 0;
volatile sig_atomic_t bloqueando = 0;  // inside a call that may block without end
void AoSinal(int) {
  // A blocked call would never return to the loop that looks at the flag: end right here.
  if (bloqueando) _exit(0);
  terminar = 1;
}

sigset_t Sinais() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGTERM);
  sigaddset(&s, SIGINT);
  return s;
}

// Runs `f`, a call that may block for as long as another program likes (opening or writing a
// FIFO that nobody reads), with SIGTERM and SIGINT let in: either ends the simulator there,
// with the status of a clean end.
template <typename F>
auto Interrompivel(F f) {
  const sigset_t sinais = Sinais();
  bloqueando = 1;
  sigprocmask(SIG_UNBLOCK, &sinais, nullptr);
  if (terminar) _exit(0);  // one taken earlier, not yet seen by the loop
  auto r = f();
  sigprocmask(SIG_BLOCK, &sinais, nullptr);
  bloqueando = 0;
  return r;
}

struct Opcoes {
  bool pty = false;
  std::string dispositivo;
  std::string registro;
  long baud = 0;
  long atrasoMs = 0;
  simulador::Config config;
};

[[noreturn]] void Uso(const std::string &erro) {
  // The exit status tells the failure even if stderr cannot take the message.
  (void)std::fprintf(
      stderr,
      "simulador-ecf: %s\nuso: simulador-ecf --pty|--device CAMINHO [--record ARQUIVO] "
      "[--baud N] [--delay MS] [--fault silent|silent-after:N|refuse|garble|hangup-after:N]\n",
      erro.c_str());
  std::exit(2);
}

std::optional<long> Numero(std::string_view s) {
  long v = 0;
  const auto [fim, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || fim != s.data() + s.size() || v < 0) return std::nullopt;
  return v;
}

Opcoes LeOpcoes(int argc, char **argv) {
  Opcoes o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto valor = [&]() -> std::string_view {
      if (i + 1 >= argc) Uso("falta o valor de " + std::string(a));
      return argv[++i];
    };
    if (a == "--pty") {
      o.pty = true;
    } else if (a == "--device") {
      o.dispositivo = valor();
    } else if (a == "--record") {
      o.registro = valor();
    } else if (a == "--baud") {
      const auto v = Numero(valor());
      if (!v || *v < 50 || *v > 4'000'000) Uso("velocidade inválida");
      o.baud = *v;
    } else if (a == "--delay") {
      const auto v = Numero(valor());
      if (!v || *v > 60'000) Uso("atraso inválido");
      o.atrasoMs = *v;
    } else if (a == "--fault") {
      const std::string_view f = valor();
      constexpr std::string_view kDesliga = "hangup-after:";
      constexpr std::string_view kSilencia = "silent-after:";
      if (f == "silent") {
        o.config.falha = simulador::Falha::Silencio;
      } else if (f == "refuse") {
        o.config.falha = simulador::Falha::Recusa;
      } else if (f == "garble") {
        o.config.falha = simulador::Falha::Quebra;
      } else if (f.starts_with(kSilencia)) {
        const auto n = Numero(f.substr(kSilencia.size()));
        if (!n || *n > 1'000'000'000) Uso("falha inválida: " + std::string(f));
        o.config.falha = simulador::Falha::SilencioApos;
        o.config.silenciaApos = static_cast<unsigned>(*n);
      } else if (f.starts_with(kDesliga)) {
        const auto n = Numero(f.substr(kDesliga.size()));
        if (!n || *n > 1'000'000'000) Uso("falha inválida: " + std::string(f));
        o.config.falha = simulador::Falha::Desliga;
        o.config.desligaApos = static_cast<unsigned>(*n);
      } else {
        Uso("falha inválida: " + std::string(f));
      }
    } else {
      Uso("opção desconhecida: " + std::string(a));
    }
  }
  if (o.pty == !o.dispositivo.empty()) Uso("escolha --pty ou --device");
  return o;
}

[[noreturn]] void Falhou(const std::string &o_que) {
  // The exit status tells the failure even if stderr cannot take the message.
  (void)std::fprintf(stderr, "simulador-ecf: %s: %s\n", o_que.c_str(), std::strerror(errno));
  std::exit(1);
}

struct Linha {
  int fd = -1;       // the master, or the serial port
  int escravo = -1;  // with --pty: our own slave, so the master never sees "no slave open"
  std::string caminho;
};

Linha AbrePty() {
  Linha l;
  l.fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (l.fd < 0 || grantpt(l.fd) != 0 || unlockpt(l.fd) != 0) Falhou("pseudo-terminal");
  const char *nome = ptsname(l.fd);
  if (nome == nullptr) Falhou("ptsname");
  l.caminho = nome;
  l.escravo = open(nome, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (l.escravo < 0) Falhou(l.caminho);
  // Raw on both sides before anyone can send: a fresh slave echoes and translates CR.
  if (!quorvel::ModoCru(l.escravo, B0) || !quorvel::ModoCru(l.fd, B0)) Falhou("modo cru");
  if (fcntl(l.fd, F_SETFL, fcntl(l.fd, F_GETFL) | O_NONBLOCK) != 0) Falhou("O_NONBLOCK");
  return l;
}

Linha AbreDispositivo(const std::string &caminho, long baud) {
  Linha l;
  l.caminho = caminho;
  l.fd = open(caminho.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (l.fd < 0) Falhou(caminho);
  const speed_t v = quorvel::VelocidadeTermios(baud == 0 ? 9600 : baud);
  if (v == B0) {
    errno = EINVAL;
    Falhou("velocidade de porta serial");
  }
  if (!quorvel::ModoCru(l.fd, v)) Falhou("modo cru");
  return l;
}

void Fecha(Linha &l) {
  if (l.fd >= 0) close(l.fd);
  if (l.escravo >= 0) close(l.escravo);
  l.fd = l.escravo = -1;
}

struct Agendado {
  Instante quando;
  std::string bytes;
};

class Servidor {
 public:
  Servidor(const Opcoes &o, Linha linha, int registro)
      : impressora_(o.config),
        linha_(std::move(linha)),
        registro_(registro),
        atraso_(std::chrono::milliseconds(o.atrasoMs)),
        // With --pty, --baud paces in software; a serial port is paced by the line itself.
        porByte_(o.pty && o.baud > 0 ? std::chrono::nanoseconds(10'000'000'000LL / o.baud)
                                     : std::chrono::nanoseconds(0)) {}

  void Roda() {
    while (!terminar) {
      const Instante agora = Relogio::now();
      Entrega(agora);
      if (linha_.fd >= 0) Escreve();
      if (impressora_.TemParcial() && agora - ultimaChegada_ >= kSilencioParcial)
        impressora_.DescartaParcial();
      Espera(agora);
    }
  }

 private:
  // Hands the printer bytes whose last one reaches it, on the paced line, at `quando`; its
  // answers are due when their own last byte would reach the host. One timed wait per
  // exchange, not two: the answer's time is known as soon as the frame is.
  void Processa(Instante quando, std::string_view bytes) {
    ultimaChegada_ = quando;
    for (simulador::Acao &a : impressora_.Recebe(bytes)) {
      if (!a.registro.empty()) Registra(a.registro);
      if (a.desliga) {
        Fecha(linha_);
        saidas_.clear();
        agendados_ = 0;
        pendente_.clear();
        return;
      }
      if (a.resposta.empty()) continue;
      if (agendados_ + pendente_.size() + a.resposta.size() > kMaxRetido) continue;
      agendados_ += a.resposta.size();
      const Instante pronta =
          std::max(saidaLivre_, quando + atraso_) + porByte_ * static_cast<long>(a.resposta.size());
      saidaLivre_ = pronta;
      saidas_.push_back({pronta, std::move(a.resposta)});
    }
  }

  // Moves the answers whose time is over to the bytes to write.
  void Entrega(Instante agora) {
    while (!saidas_.empty() && saidas_.front().quando <= agora) {
      // Held already within the bound: moving an answer keeps the sum the same.
      agendados_ -= saidas_.front().bytes.size();
      pendente_ += saidas_.front().bytes;
      saidas_.pop_front();
    }
  }

  void Registra(const std::string &linha) const {
    if (registro_ < 0) return;
    size_t feito = 0;
    while (feito < linha.size()) {
      const ssize_t n = Interrompivel(
          [&] { return write(registro_, linha.data() + feito, linha.size() - feito); });
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Falhou("arquivo de registro");
      feito += static_cast<size_t>(n);
    }
  }

  void Escreve() {
    while (!pendente_.empty()) {
      const ssize_t n = write(linha_.fd, pendente_.data(), pendente_.size());
      if (n > 0) {
        pendente_.erase(0, static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        return;
      } else {
        // No peer (EIO): what it would have read is lost, as on a line with nobody on it.
        pendente_.clear();
        linhaMuda_ = true;
        return;
      }
    }
  }

  void Le(Instante agora) {
    char bloco[4096];
    const ssize_t n = read(linha_.fd, bloco, sizeof bloco);
    if (n > 0) {
      const Instante fim = std::max(entradaLivre_, agora) + porByte_ * n;
      entradaLivre_ = fim;
      Processa(fim, std::string_view(bloco, static_cast<size_t>(n)));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      linhaMuda_ = true;  // ready with no bytes: nobody on the other end for now
    }
  }

  void Espera(Instante agora) {
    std::optional<Instante> prazo;
    auto cedo = [&](Instante t) { prazo = prazo ? std::min(*prazo, t) : t; };
    if (!saidas_.empty()) cedo(saidas_.front().quando);
    if (impressora_.TemParcial()) cedo(ultimaChegada_ + kSilencioParcial);

    pollfd p{-1, 0, 0};
    if (linha_.fd >= 0) {
      if (linhaMuda_) {
        // Looked again after a short wait rather than spun on: a hung-up fd is always ready.
        cedo(agora + kEsperaLinha);
        linhaMuda_ = false;
      } else {
        const Instante adiante = entradaLivre_ - porByte_ * kBufferLinha;
        const bool cabe = adiante <= agora;
        if (!cabe) cedo(adiante);
        p.fd = linha_.fd;
        p.events = static_cast<short>((cabe ? POLLIN : 0) | (pendente_.empty() ? 0 : POLLOUT));
      }
    }
    timespec ts{};
    if (prazo) {
      const auto resta = std::max(std::chrono::nanoseconds(0), *prazo - agora);
      ts.tv_sec = static_cast<time_t>(resta.count() / 1'000'000'000);
      ts.tv_nsec = static_cast<long>(resta.count() % 1'000'000'000);
    }
    sigset_t livre;
    sigemptyset(&livre);
    const int r = ppoll(&p, 1, prazo ? &ts : nullptr, &livre);
    if (r <= 0) return;  // timeout, or a signal (EINTR): the loop looks at both
    if (p.revents & POLLIN)
      Le(Relogio::now());
    else if (p.revents & (POLLHUP | POLLERR))
      linhaMuda_ = true;
    if (p.revents & POLLNVAL) Falhou("linha");
  }

  simulador::Impressora impressora_;
  Linha linha_;
  int registro_;
  std::chrono::nanoseconds atraso_;
  std::chrono::nanoseconds porByte_;
  std::deque<Agendado> saidas_;  // answers, sent when their line time is over
  size_t agendados_ = 0;         // bytes of the answers in saidas_
  std::string pendente_;         // answer bytes due and not yet taken by the line
  Instante entradaLivre_{};
  Instante saidaLivre_{};
  Instante ultimaChegada_{};
  bool linhaMuda_ = false;
};

}  // namespace

int main(int argc, char **argv) {
  const Opcoes o = LeOpcoes(argc, argv);
  // Paced waits end at the nanosecond asked for, not up to 50 us later.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

  // SIGTERM and SIGINT are let in only inside ppoll, so none is lost between a check and a wait.
  const sigset_t bloqueados = Sinais();
  if (sigprocmask(SIG_BLOCK, &bloqueados, nullptr) != 0) Falhou("sigprocmask");
  struct sigaction sa {};
  sa.sa_handler = AoSinal;
  if (sigaction(SIGTERM, &sa, nullptr) != 0 || sigaction(SIGINT, &sa, nullptr) != 0)
    Falhou("sigaction");
  // A write nobody takes must fail with EPIPE, handled where it happens, not end the simulator.
  if (signal(SIGPIPE, SIG_IGN) == SIG_ERR) Falhou("SIGPIPE");

  int registro = -1;
  if (!o.registro.empty()) {
    registro = Interrompivel(
        [&] { return open(o.registro.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644); });
    if (registro < 0) Falhou(o.registro);
  }
  Linha linha = o.pty ? AbrePty() : AbreDispositivo(o.dispositivo, o.baud);
  // The path on the first line is how a caller finds the line: not getting it out is fatal.
  if (std::printf("%s\n", linha.caminho.c_str()) < 0 || std::fflush(stdout) != 0)
    Falhou("saída padrão");

  Servidor servidor(o, linha, registro);
  servidor.Roda();
  // The server owns the line's fds and closes nothing itself; the process end does.
  if (registro >= 0) close(registro);
  return 0;
}
