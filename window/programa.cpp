/*
 * Supplies the application's title and runs the window; a failed load returns 1 before it is
 * shown.
 */
#include "window/programa.h"

#include <QApplication>

#include "window/qt/janela_qt.h"

QString TituloAplicacao() {
  return QStringLiteral("Alteração dos Leiautes de Cheque");
}

int Executa() {
  Form1 janela;
  if (!janela.Carrega()) return 1;
  janela.show();
  return QApplication::exec();
}
