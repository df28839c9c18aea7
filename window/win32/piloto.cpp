// For the tests' driver alone (tests/windows_wine/piloto_form1.cpp), which works the window from
// another process: there a window property needs no message, and WM_GETFONT's answer means
// nothing. The window tells it the DPI it is laid out at and the height in pixels of the message
// font its controls use. Nothing in the program reads these.
#include <windows.h>

#include "interno.h"

namespace janela_win32 {

namespace {

inline constexpr wchar_t kPropriedadeDpi[] = L"LeiauteCheque.Dpi";
inline constexpr wchar_t kPropriedadeAlturaFonte[] = L"LeiauteCheque.AlturaFonte";

}  // namespace

void PublicaParaPiloto(HWND form1, UINT dpi, int alturaFonte) {
  SetPropW(form1, kPropriedadeDpi, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(dpi)));
  SetPropW(form1, kPropriedadeAlturaFonte,
           reinterpret_cast<HANDLE>(static_cast<INT_PTR>(alturaFonte)));
}

}  // namespace janela_win32
