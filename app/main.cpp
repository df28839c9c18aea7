// The one program: with arguments the command line, otherwise the window.
#include "command_line/linha_comando.h"
#include "descritores.h"
#include "janela.h"

int main(int argc, char **argv) {
  GaranteDescritoresPadrao();
  // With arguments the program runs without a window, before any toolkit is started, so that it
  // never connects to a display and needs none.
  if (argc > 1) return ExecutaLinhaComando(argc, argv);
  return ExecutaJanela(argc, argv);
}
