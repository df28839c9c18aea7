// The command line's options, parsed once into typed values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct Opcoes {
  bool total = false;
  std::optional<std::string> parcial;  // the bank text, UTF-8, as given
  bool verifica = false;
  bool codigos = false;               // lists the bank code of every line
  std::optional<int> historico;       // --historico's N, 20 when it is given without one
  std::optional<int32_t> porta;       // one of ecf::kPortas
  std::optional<int32_t> velocidade;  // one of ecf::kVelocidades
  std::string pasta;                  // "" for the current folder
  bool json = false;
  bool forca = false;       // a load sends a file that the check would refuse
  int32_t semResposta = 3;  // commands in a row without an answer that stop a load; 0: never
};

// Parses argv into `o`. Gives the status to end with at once (help, version, a usage error,
// each already written out), or nothing to go on.
std::optional<int> LeOpcoes(int argc, char **argv, Opcoes &o);
