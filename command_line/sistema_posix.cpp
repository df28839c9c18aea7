#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "sistema.h"

namespace sistema {

namespace {

std::atomic<int> *destino = nullptr;
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void AoSinal(int sinal) {
  if (destino != nullptr) destino->store(sinal);
}

}  // namespace

// No SA_RESTART: every wait either retries on EINTR up to its own deadline (the library's poll)
// or is on a regular file, which a signal does not interrupt.
void InstalaSinais(std::atomic<int> &sinal) {
  destino = &sinal;
  struct sigaction acao {};
  acao.sa_handler = AoSinal;
  sigemptyset(&acao.sa_mask);
  sigaction(SIGINT, &acao, nullptr);
  sigaction(SIGTERM, &acao, nullptr);
  sigaction(SIGHUP, &acao, nullptr);
}

// The progress that cannot be written is dropped, and a result that cannot be delivered makes
// the status 1.
void IgnoraPipeFechado() {
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
}

bool SaidaDeErroETerminal() {
  return isatty(STDERR_FILENO) == 1;
}

std::string EntraNaPasta(const std::string &pasta) {
  if (chdir(pasta.c_str()) == 0) return {};
  return std::strerror(errno);
}

}  // namespace sistema
