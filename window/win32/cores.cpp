// The description's colours on Win32, and a text colour that can be read on them.
#include <windows.h>

#include "interno.h"

namespace janela_win32 {

COLORREF CorWin32(form1::Cor cor) {
  return form1::EhCorSistema(cor) ? GetSysColor(static_cast<int>(cor & 0xFF))
                                  : static_cast<COLORREF>(cor);
}

// Relative luminance, sRGB weights: Lbl_Banco's system colour 9 is black under Wine and on
// current Windows, and black text on it could not be read.
COLORREF TextoLegivelSobre(COLORREF fundo) {
  const double luz =
      0.2126 * GetRValue(fundo) + 0.7152 * GetGValue(fundo) + 0.0722 * GetBValue(fundo);
  return luz < 128.0 ? RGB(0xFF, 0xFF, 0xFF) : RGB(0, 0, 0);
}

}  // namespace janela_win32
