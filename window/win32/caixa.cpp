// The one builder of the Win32 window's message boxes, and the box that reports a failure.
#include <windows.h>

#include <string>

#include "interno.h"
#include "printer_link/texto.h"
#include "window/win32/janela_win32.h"

namespace janela_win32 {

void MostraCaixa(HWND dono, std::u16string_view texto, std::u16string_view titulo, UINT estilo) {
  MessageBoxW(dono, Largo(texto).c_str(), Largo(titulo).c_str(), MB_OK | estilo);
}

void MostraFalha(HWND dono, const std::exception &falha) {
  MostraCaixa(dono, ecf::DeUtf8(falha.what()), form1::kTitulo, MB_ICONERROR);
}

}  // namespace janela_win32
