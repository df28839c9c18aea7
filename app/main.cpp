// The one program: with arguments the command line, otherwise the window.
#include <string>
#include <vector>

#include "argumentos.h"
#include "command_line/linha_comando.h"
#include "descritores.h"
#include "janela.h"

int main(int argc, char **argv) {
  app::GaranteDescritoresPadrao();
  // With arguments the program runs without a window, before any toolkit is started, so that it
  // never connects to a display and needs none.
  if (argc > 1) {
    std::vector<std::string> argumentos = app::Argumentos(argc, argv);
    std::vector<char *> ponteiros;
    ponteiros.reserve(argumentos.size() + 1);
    for (auto &a : argumentos) ponteiros.push_back(a.data());
    ponteiros.push_back(nullptr);
    return linha_comando::ExecutaLinhaComando(static_cast<int>(argumentos.size()),
                                              ponteiros.data());
  }
  return app::ExecutaJanela(argc, argv);
}
