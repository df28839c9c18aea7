#include "simulator/relogio.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>

namespace simulador {

Relogio::Instante RelogioReal::Agora() {
  return std::chrono::steady_clock::now();
}

short RelogioReal::Espera(int fd, short eventos, std::optional<Instante> prazo) {
  timespec ts{};
  if (prazo) {
    const auto resta = std::max(std::chrono::nanoseconds(0), *prazo - Agora());
    ts.tv_sec = static_cast<time_t>(resta.count() / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(resta.count() % 1'000'000'000);
  }
  pollfd p{fd, eventos, 0};
  // The only place where SIGTERM and SIGINT get in: none is lost between a check and a wait.
  sigset_t livre;
  sigemptyset(&livre);
  const int r = ppoll(&p, 1, prazo ? &ts : nullptr, &livre);
  return r > 0 ? p.revents
               : static_cast<short>(0);  // timeout, or a signal (EINTR): the loop looks at both
}

}  // namespace simulador
