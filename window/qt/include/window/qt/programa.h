#pragma once

#include <QString>

namespace janela_qt {

// The application's title: the main window's caption, and the title of every message box
// that has none of its own.
QString TituloAplicacao();

// The program's life: creates Form1, runs Form_Load before the window is shown (a failure
// there ends the program with status 1), shows the window and runs until it is closed.
// Needs a QApplication.
int Executa();

}  // namespace janela_qt
