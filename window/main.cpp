/*
 * Names the application, sets its window icon, then returns Executa's status as the program's exit
 * status.
 */
#include <QApplication>

#include "window/icone.h"
#include "window/programa.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("leiaute-cheque"));
  QApplication::setDesktopFileName(QStringLiteral("leiaute-cheque"));
  QApplication::setWindowIcon(IconePrograma());
  return Executa();
}
