#include "sinais.h"

#include <unistd.h>

#include "falha.h"

namespace simulador {

namespace {

volatile sig_atomic_t terminar = 0;
volatile sig_atomic_t bloqueando = 0;  // inside a call that may block without end

void AoSinal(int) {
  // A blocked call would never return to the loop that looks at the flag: end right here.
  if (bloqueando) _exit(0);
  terminar = 1;
}

}  // namespace

sigset_t SinaisDeFim() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGTERM);
  sigaddset(&s, SIGINT);
  return s;
}

void PreparaSinais() {
  const sigset_t bloqueados = SinaisDeFim();
  if (sigprocmask(SIG_BLOCK, &bloqueados, nullptr) != 0) Falhou("sigprocmask");
  struct sigaction sa {};
  sa.sa_handler = AoSinal;
  if (sigaction(SIGTERM, &sa, nullptr) != 0 || sigaction(SIGINT, &sa, nullptr) != 0)
    Falhou("sigaction");
  if (signal(SIGPIPE, SIG_IGN) == SIG_ERR) Falhou("SIGPIPE");
}

bool Terminar() {
  return terminar != 0;
}

void EntraBloqueio() {
  const sigset_t sinais = SinaisDeFim();
  bloqueando = 1;
  sigprocmask(SIG_UNBLOCK, &sinais, nullptr);
  if (terminar) _exit(0);  // one taken earlier, not yet seen by the loop
}

void SaiBloqueio() {
  const sigset_t sinais = SinaisDeFim();
  sigprocmask(SIG_BLOCK, &sinais, nullptr);
  bloqueando = 0;
}

}  // namespace simulador
