// leiaute-cheque.exe (the window) and leiaute-cheque.com (the same program for a console) on
// Windows: with arguments the command line, without them Form1.
#include <windows.h>

#include "command_line/linha_comando.h"
#include "window/win32/descricao_win32.h"
#include "window/win32/form1_win32.h"
#include "window/win32/tratadores.h"

int main(int argc, char **argv) {
  if (argc > 1) return ExecutaLinhaComando(argc, argv);
  // A console of its own (leiaute-cheque.com started from Explorer) is not wanted beside the
  // window; a console it shares with cmd or PowerShell stays theirs.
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
