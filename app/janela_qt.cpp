// The window carried out with Qt 6 Widgets.
#include <QApplication>

#include "janela.h"
#include "window/qt/icone.h"
#include "window/qt/programa.h"

int ExecutaJanela(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("leiaute-cheque"));
  QApplication::setDesktopFileName(QStringLiteral("leiaute-cheque"));
  QApplication::setWindowIcon(IconePrograma());
  return Executa();
}
