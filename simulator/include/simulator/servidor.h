// The simulated printer on its line: takes bytes as a line at N bit/s (8N1) would bring them,
// hands them to the printer's behaviour (impressora.h), records what it accepted and answers
// when the answer's last byte would reach the host, after the processing delay. Faults are
// the printer's; hanging up closes the line. Time and waiting come from a Relogio.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "simulator/impressora.h"
#include "simulator/linha.h"
#include "simulator/relogio.h"

namespace simulador {

struct Ritmo {
  // Reading and answering are paced as on a line at this many bit/s, 8N1; 0: not paced.
  long baud = 0;
  // Processing time added to each command.
  std::chrono::milliseconds atraso{0};
};

// Answer bytes held, waiting for their time or for the line to take them; past this answers
// are dropped, as a line with nobody reading would lose them. It bounds the memory whatever
// the delay and however fast frames come.
constexpr size_t kMaxRetido = size_t{64} * 1024;
// When paced, bytes are taken from the line no further ahead of their line time than a serial
// driver's buffer would hold, so a fast sender is held back as by a real line.
constexpr long kBufferLinha = 4096;
// A frame left half-sent for this long is dropped, so that a stray length cannot swallow the
// next frame for good.
constexpr auto kSilencioParcial = std::chrono::seconds(1);
// How long to wait before looking again at a line that reports a hang-up.
constexpr auto kEsperaLinha = std::chrono::milliseconds(50);

class Servidor {
 public:
  // Takes one record line (with its '\n') for each frame accepted.
  using Registra = std::function<void(const std::string &linha)>;

  // Serves `linha`, whose fd is non-blocking; closes it when it goes.
  Servidor(Config config, Ritmo ritmo, Linha linha, Relogio &relogio, Registra registra);
  ~Servidor();
  Servidor(const Servidor &) = delete;
  Servidor &operator=(const Servidor &) = delete;

  // One turn: hands the line the answers whose time has come, drops a partial frame after a
  // silence, then waits for the line or for the next time due, and takes what the line brings.
  void Passo();

  // False once the printer has hung up.
  bool LinhaAberta() const { return linha_.fd >= 0; }

 private:
  using Instante = Relogio::Instante;
  struct Agendado {
    Instante quando;
    std::string bytes;
  };

  void Processa(Instante quando, std::string_view bytes);
  void Entrega(Instante agora);
  void Escreve();
  void Le(Instante agora);
  void Espera(Instante agora);

  Impressora impressora_;
  Linha linha_;
  Relogio &relogio_;
  Registra registra_;
  std::chrono::nanoseconds atraso_;
  std::chrono::nanoseconds porByte_;  // one byte's time on the line: 10 bits (8N1)
  std::deque<Agendado> saidas_;       // answers, sent when their line time is over
  size_t agendados_ = 0;              // bytes of the answers in saidas_
  std::string pendente_;              // answer bytes due and not yet taken by the line
  Instante entradaLivre_{};
  Instante saidaLivre_{};
  Instante ultimaChegada_{};
  bool linhaMuda_ = false;
};

}  // namespace simulador
