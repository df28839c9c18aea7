// The program built without its window: the command line alone.
#include <iostream>

#include "command_line/linha_comando.h"

int main(int argc, char **argv) {
  if (argc > 1) return ExecutaLinhaComando(argc, argv);
  std::cerr << "leiaute-cheque: esta versão foi construída sem a janela; veja leiaute-cheque "
               "--help\n";
  return 2;
}
