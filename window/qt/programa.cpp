/*
 * Gives the title from Form1's description and runs the program: load, show, then the event loop.
 */
#include "window/qt/programa.h"

#include <QApplication>

#include "window/descricao.h"
#include "window/qt/janela_qt.h"

namespace janela_qt {

QString TituloAplicacao() {
  return QString::fromUtf16(form1::kTitulo);
}

int Executa() {
  JanelaQt janela;
  // A failed load returns 1 before the window is ever shown.
  if (!janela.Carrega()) return 1;
  janela.show();
  return QApplication::exec();
}

}  // namespace janela_qt
