// A build without the window: the program is the command line alone.
#include <iostream>

#include "janela.h"

int app::ExecutaJanela(int, char **) {
  std::cerr << "leiaute-cheque: esta versão foi construída sem a janela; veja leiaute-cheque "
               "--help\n";
  return 2;
}
