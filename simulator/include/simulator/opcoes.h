// The simulated printer's command line:
//
//   simulador-ecf --pty|--device PATH [--record FILE] [--baud N] [--delay MS]
//                 [--fault silent|silent-after:N|refuse|garble|hangup-after:N]
//   simulador-ecf --help|--version
#pragma once

#include <stdexcept>
#include <string>

#include "simulator/impressora.h"

namespace simulador {

struct Opcoes {
  // --help or --version asks for a text, not a printer: nothing else is read or checked.
  enum class Pedido { Servir, Ajuda, Versao } pedido = Pedido::Servir;
  bool pty = false;
  std::string dispositivo;
  std::string registro;
  long baud = 0;
  long atrasoMs = 0;
  Config config;
};

// A command line that cannot be served; what() says why, in the words the user sees.
struct ErroDeUso : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The options of argv[1..argc-1]; throws ErroDeUso.
Opcoes LeOpcoes(int argc, const char *const *argv);

// The usage line printed after an ErroDeUso's message, its faults from kFalhas.
std::string Uso();

// What --help prints after the usage: each option and fault (from kFalhas) with what it does.
std::string Ajuda();

// What --version prints.
extern const char *const kVersao;

}  // namespace simulador
