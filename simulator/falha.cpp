#include "falha.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace simulador {

void Falhou(const std::string &oQue) {
  // The exit status tells the failure even if stderr cannot take the message.
  (void)std::fprintf(stderr, "simulador-ecf: %s: %s\n", oQue.c_str(), std::strerror(errno));
  std::exit(1);
}

}  // namespace simulador
