// simulador-ecf: a simulated fiscal printer speaking the stand-in's wire protocol on a
// pseudo-terminal (--pty) or a serial port (--device PATH). Runs until a signal ends it; ends
// cleanly (exit 0) on SIGTERM or SIGINT. Options: opcoes.h; the line: linha.h; the paced
// server: servidor.h.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "falha.h"
#include "simulator/linha.h"
#include "simulator/opcoes.h"
#include "simulator/relogio.h"
#include "simulator/servidor.h"
#include "sinais.h"

namespace {

using namespace simulador;

Opcoes LeOuTermina(int argc, char **argv) {
  try {
    return LeOpcoes(argc, argv);
  } catch (const ErroDeUso &e) {
    // The exit status tells the failure even if stderr cannot take the message.
    (void)std::fprintf(stderr, "simulador-ecf: %s\n%s\n", e.what(), Uso().c_str());
    std::exit(2);
  }
}

// Whether a write to `fd` can wait for as long as another program likes: a FIFO or a device
// can, a regular file cannot.
bool PodeBloquear(int fd) {
  struct stat st {};
  return fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
}

// Appends one record line whole; a record that cannot be written ends the program. Only a
// record that can block is written with the signals let in: letting them in and out again
// costs two system calls a frame, more than the write itself.
void GravaRegistro(int fd, bool podeBloquear, const std::string &linha) {
  size_t feito = 0;
  while (feito < linha.size()) {
    const auto escreve = [&] { return write(fd, linha.data() + feito, linha.size() - feito); };
    const ssize_t n = podeBloquear ? Interrompivel(escreve) : escreve();
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Falhou("arquivo de registro");
    feito += static_cast<size_t>(n);
  }
}

// Prints --help's or --version's text on standard output; status 1 if it could not be written.
int Responde(const std::string &texto) {
  if (std::printf("%s\n", texto.c_str()) < 0 || std::fflush(stdout) != 0) return 1;
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  const Opcoes o = LeOuTermina(argc, argv);
  if (o.pedido == Opcoes::Pedido::Ajuda) return Responde(Uso() + "\n\n" + Ajuda());
  if (o.pedido == Opcoes::Pedido::Versao) return Responde(kVersao);
  // Paced waits end at the nanosecond asked for, not up to 50 us later.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  PreparaSinais();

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

  RelogioReal relogio;
  // With --pty, --baud paces in software; a serial port is paced by the line itself.
  const Ritmo ritmo{o.pty ? o.baud : 0, std::chrono::milliseconds(o.atrasoMs)};
  Servidor::Registra registra;
  if (registro >= 0)
    registra = [registro, podeBloquear = PodeBloquear(registro)](const std::string &l) {
      GravaRegistro(registro, podeBloquear, l);
    };
  {
    Servidor servidor(o.config, ritmo, std::move(linha), relogio, registra);
    while (!Terminar()) servidor.Passo();
  }
  if (registro >= 0) close(registro);
  return 0;
}
