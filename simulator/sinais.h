// How SIGTERM and SIGINT end the simulated printer cleanly (status 0). They are blocked except
// inside the real clock's wait (relogio.h) and inside Interrompivel, so none is lost between
// a check and a wait.
#pragma once

#include <signal.h>

namespace simulador {

// Blocks SIGTERM and SIGINT, installs their handler and ignores SIGPIPE (a write nobody takes
// fails with EPIPE where it happens). Ends the program (status 1) when the system refuses.
void PreparaSinais();

// Whether SIGTERM or SIGINT has come.
bool Terminar();

// The set of SIGTERM and SIGINT.
sigset_t SinaisDeFim();

// Marks the start and end of a call that may block for as long as another program likes: a
// signal inside it ends the program there, with the status of a clean end.
void EntraBloqueio();
void SaiBloqueio();

// Runs `f`, a call that may block without end (opening or writing a FIFO that nobody reads),
// with SIGTERM and SIGINT let in: either ends the simulator there, with status 0.
template <typename F>
auto Interrompivel(F f) {
  EntraBloqueio();
  auto r = f();
  SaiBloqueio();
  return r;
}

}  // namespace simulador
