// The paced server's time and waiting, behind an interface so that the server can be run
// against a clock of a test's own, without real waiting.
#pragma once

#include <chrono>
#include <optional>

namespace simulador {

class Relogio {
 public:
  using Instante = std::chrono::steady_clock::time_point;

  virtual ~Relogio() = default;
  virtual Instante Agora() = 0;
  // Waits until `fd` (none when negative) shows one of the poll events `eventos`, until
  // `prazo` (none: no limit) or until SIGTERM or SIGINT comes. Gives the events seen (poll's
  // revents), 0 at the time limit or on a signal.
  virtual short Espera(int fd, short eventos, std::optional<Instante> prazo) = 0;
};

// steady_clock, and ppoll with SIGTERM and SIGINT let in for the wait alone.
class RelogioReal : public Relogio {
 public:
  Instante Agora() override;
  short Espera(int fd, short eventos, std::optional<Instante> prazo) override;
};

}  // namespace simulador
