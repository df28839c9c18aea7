// The window carried out with the Win32 API (window/win32/). In leiaute-cheque.com, the console
// build, a console of its own (the .com started from Explorer) is let go; one shared with cmd or
// PowerShell stays theirs.
#include <windows.h>

#include <exception>
#include <string>

#include "janela.h"
#include "window/descricao.h"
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
    JanelaWin32 janela(GetModuleHandleW(nullptr));
    return janela.Executa(mostra);
  } catch (const std::exception &falha) {
    // The window could not be made (the system refused a window or a control): say so.
    const std::string texto = falha.what();
    std::wstring w(
        static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, texto.c_str(), -1, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, texto.c_str(), -1, w.data(), static_cast<int>(w.size()));
    const std::u16string titulo = form1::kTitulo;
    MessageBoxW(nullptr, w.c_str(), std::wstring(titulo.begin(), titulo.end()).c_str(),
                MB_OK | MB_ICONERROR);
    return 1;
  }
}
