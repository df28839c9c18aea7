// The system's side of the lookup (ligacao.h): where the library file is found, how it is
// loaded and its functions found, and how its standard output is kept off the program's. One
// file for each system (carregador_posix.cpp, carregador_win.cpp); ligacao.cpp holds what is the
// same everywhere.
#pragma once

#include <string>

namespace ecf {

// A loaded library, as the system's loader hands it over.
using Modulo = void *;

// The start of the message of a library that is nowhere to be found.
inline const std::string kSemBiblioteca = "Biblioteca de comunicação com o ECF não encontrada: ";

// Loads the library with its standard output sent to standard error (its constructors may
// print) and gives it, with its absolute path (UTF-8) in `caminhoAberto`. Throws std::runtime_error
// with the loader's reason and what the operator can do about it.
Modulo AbreBiblioteca(std::string &caminhoAberto);

// The address of the function `nome` in `m`, or null; UltimoErro then says why.
void *Simbolo(Modulo m, const char *nome);

// The loader's reason for the last failure, in words.
std::string UltimoErro();

// While it lives, the process's standard output is its standard error: whatever the library
// prints goes there, so that the program's own standard output (--json) stays the program's.
// Done around each call into the library rather than once for good, so that the program's own
// writes need no special stream: the program runs the library on its one thread, between its
// own writes. Everything returns as it was at the end.
class SaidaParaErros {
 public:
  SaidaParaErros();
  ~SaidaParaErros();
  SaidaParaErros(const SaidaParaErros &) = delete;
  SaidaParaErros &operator=(const SaidaParaErros &) = delete;

 private:
  // What the end puts back, as each system keeps it: the program's own standard output on a
  // saved descriptor and, where the system has one, the process's standard output handle.
  struct Guardado {
    int descritor = -1;
    void *handle = nullptr;
  };
  Guardado antes_;
};

}  // namespace ecf
