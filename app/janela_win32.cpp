// The window carried out with the Win32 API (window/win32/). In leiaute-cheque.com, the console
// build, a console of its own (the .com started from Explorer) is let go; one shared with cmd or
// PowerShell stays theirs.
#include <windows.h>

#include "janela.h"
#include "window/win32/descricao_win32.h"
#include "window/win32/form1_win32.h"
#include "window/win32/tratadores.h"

int ExecutaJanela(int, char **) {
  DWORD processos[2];
  if (GetConsoleWindow() != nullptr && GetConsoleProcessList(processos, 2) == 1) FreeConsole();

  TratadoresForm1 *tratadores = nullptr;
  Form1Win32 janela(GetModuleHandleW(nullptr), L"Alteração dos Leiautes de Cheque",
                    ControlesForm1(),
                    {[&] { tratadores->Form_Load(); }, [&] { tratadores->Form_Unload(); },
                     [&](const std::string &controle) { tratadores->Click(controle); }});
  TratadoresForm1 form1(janela);
  tratadores = &form1;
  STARTUPINFOW inicio{};
  inicio.cb = sizeof inicio;
  GetStartupInfoW(&inicio);
  return janela.Executa((inicio.dwFlags & STARTF_USESHOWWINDOW) != 0 ? inicio.wShowWindow
                                                                     : SW_SHOWDEFAULT);
}
