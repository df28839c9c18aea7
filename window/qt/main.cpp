#include <QApplication>

#include "command_line/linha_comando.h"
#include "window/qt/icone.h"
#include "window/qt/programa.h"

int main(int argc, char **argv) {
  // With arguments the program runs without a window: before QApplication, so that it never
  // connects to a display and needs none.
  if (argc > 1) return ExecutaLinhaComando(argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("leiaute-cheque"));
  QApplication::setDesktopFileName(QStringLiteral("leiaute-cheque"));
  QApplication::setWindowIcon(IconePrograma());
  return Executa();
}
