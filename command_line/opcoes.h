// The command line's options, parsed once into typed values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace linha_comando {

struct Opcoes {
  bool total = false;
  // Each --parcial's text, UTF-8, as given (a list such as "001,003" in one of them); several
  // banks in all make one partial load of them.
  std::vector<std::string> parcial;
  bool verifica = false;
  bool codigos = false;               // lists the bank code of every line
  bool sonda = false;                 // only opens and closes the port
  std::optional<int> historico;       // --historico's N, 20 when it is given without one
  std::optional<int32_t> porta;       // one of ecf::kPortas
  std::optional<int32_t> velocidade;  // one of ecf::kVelocidades
  std::string pasta;                  // "" for the current folder
  bool json = false;
  bool forca = false;       // a load sends a file that the check would refuse
  int32_t semResposta = 3;  // commands in a row without an answer that stop a load; 0: never
  std::string rotulo;       // the run's id, e.g. a roll-out's, written in the log line
  // How long each read of an answer waits, in ms (a slow printer's); none: the library's own.
  std::optional<int32_t> esperaLeitura;
};

// Parses argv into `o`. Gives the status to end with at once (help, version, a usage error,
// each already written out), or nothing to go on.
std::optional<int> LeOpcoes(int argc, char **argv, Opcoes &o);

}  // namespace linha_comando
