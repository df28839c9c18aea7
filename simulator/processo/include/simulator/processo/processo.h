// Starts a program as a child process, its output on pipes: the one way the tests and the
// benchmark start the simulated printer or the program itself.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace simulador {

// A started child: its process id and the read ends of the pipes that carry its output.
struct ProcessoFilho {
  pid_t pid = -1;
  int saida = -1;  // its standard output
  int erros = -1;  // its standard error when asked for; -1 when it shares this process's
};

// Starts argv[0] (a path, not looked up) with `argv`, and exactly `envp` ("NOME=valor" each) as
// its environment; standard input from /dev/null, standard output on a pipe, standard error on
// a second pipe when `separaErros` (else on this process's). It runs in `pasta` when that is not
// empty, with signals as a shell leaves them for a program it starts (default actions, none
// blocked). The caller owns the pid (to reap) and the pipes (to close). Throws
// std::runtime_error naming the program and the cause when it cannot start, leaving nothing open.
ProcessoFilho IniciaProcesso(const std::vector<std::string> &argv,
                             const std::vector<std::string> &envp, const std::string &pasta = {},
                             bool separaErros = false);

// This process's own environment, in the form IniciaProcesso takes.
std::vector<std::string> AmbienteAtual();

}  // namespace simulador
