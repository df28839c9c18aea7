#include "console_win.h"
#include "descritores.h"

// A Windows program's standard handles are the system's to give: one that is missing is
// simply absent, never reused by a file the program opens. Those that are a console are made
// to show the program's text as it is.
void app::GaranteDescritoresPadrao() {
  PreparaConsole();
}
