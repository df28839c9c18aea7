// The window carried out with the Win32 API (window/win32/). In leiaute-cheque.com, the console
// build, a console of its own (the .com started from Explorer) is let go; one shared with cmd or
// PowerShell stays theirs.
#include <windows.h>

#include <exception>

#include "janela.h"
#include "window/win32/janela_win32.h"

int app::ExecutaJanela(int, char **) {
  DWORD processos[2];
  if (GetConsoleWindow() != nullptr && GetConsoleProcessList(processos, 2) == 1) FreeConsole();

  STARTUPINFOW inicio{};
  inicio.cb = sizeof inicio;
  GetStartupInfoW(&inicio);
  const int mostra =
      (inicio.dwFlags & STARTF_USESHOWWINDOW) != 0 ? inicio.wShowWindow : SW_SHOWDEFAULT;
  try {
    janela_win32::JanelaWin32 janela(GetModuleHandleW(nullptr));
    return janela.Executa(mostra);
  } catch (const std::exception &falha) {
    // The window could not be made (the system refused a window or a control): say so.
    janela_win32::MostraFalha(nullptr, falha);
    return 1;
  }
}
