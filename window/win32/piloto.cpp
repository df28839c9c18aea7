// For the tests' driver alone (tests/windows_wine/piloto_form1.cpp), which works the window from
// another process: there a window property needs no message, and WM_GETFONT's answer means
// nothing. The window tells it the DPI it is laid out at and the height in pixels of the message
// font its controls use, and whether a load runs (the window takes no input meanwhile, and the
// load's thread still finishes after its closing box is gone). Nothing in the program reads
// these.
#include <windows.h>

#include "interno.h"

namespace janela_win32 {

namespace {

inline constexpr wchar_t kPropriedadeDpi[] = L"LeiauteCheque.Dpi";
inline constexpr wchar_t kPropriedadeAlturaFonte[] = L"LeiauteCheque.AlturaFonte";
inline constexpr wchar_t kPropriedadeCarga[] = L"LeiauteCheque.Carga";

}  // namespace

void PublicaParaPiloto(HWND form1, UINT dpi, int alturaFonte) {
  SetPropW(form1, kPropriedadeDpi, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(dpi)));
  SetPropW(form1, kPropriedadeAlturaFonte,
           reinterpret_cast<HANDLE>(static_cast<INT_PTR>(alturaFonte)));
}

void PublicaCargaParaPiloto(HWND form1, bool emCurso) {
  if (emCurso)
    SetPropW(form1, kPropriedadeCarga, reinterpret_cast<HANDLE>(INT_PTR{1}));
  else
    RemovePropW(form1, kPropriedadeCarga);
}

}  // namespace janela_win32
