// The window carried out with Qt 6 Widgets.
#include <QApplication>

#include "janela.h"
#include "window/icone.h"
#include "window/programa.h"

int ExecutaJanela(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("leiaute-cheque"));
  QApplication::setDesktopFileName(QStringLiteral("leiaute-cheque"));
  QApplication::setWindowIcon(IconePrograma());
  return Executa();
}
