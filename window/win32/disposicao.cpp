// The window laid out at its DPI: every place and size of the description, given in twips, in
// pixels of the monitor the window is on, with the system's message font and icons of that DPI.
// Run at creation and again when the window moves to a monitor of another DPI.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

#include "dpi.h"
#include "interno.h"
#include "window/win32/janela_win32.h"
#include "window/win32/recursos.h"

namespace janela_win32 {

using form1::Tipo;

namespace {

// How many entries Combo_Banco's drop-down list shows before it scrolls.
constexpr int kLinhasLista = 8;

}  // namespace

int PixelsDeTwips(int twips, UINT dpi) {
  return static_cast<int>(std::lround(static_cast<double>(twips) * dpi / 1440.0));
}

void JanelaWin32::Dispoe() {
  dpi_ = DpiDaJanela(form1_);
  const NONCLIENTMETRICSW metricas = MetricasNaoCliente(dpi_);
  HFONT nova = CreateFontIndirectW(&metricas.lfMessageFont);
  for (HWND h : controles_) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(nova), FALSE);
  if (fonte_ != nullptr) DeleteObject(fonte_);
  fonte_ = nova;
  PublicaParaPiloto(form1_, dpi_, std::abs(metricas.lfMessageFont.lfHeight));

  for (const auto &d : descricao_) {
    HWND h = Hwnd(d.controle);
    const int x = PixelsDeTwips(d.left, dpi_), y = PixelsDeTwips(d.top, dpi_);
    const int largura = PixelsDeTwips(d.width, dpi_), altura = PixelsDeTwips(d.height, dpi_);
    if (d.tipo != Tipo::Combo) {
      SetWindowPos(h, nullptr, x, y, largura, altura, SWP_NOZORDER | SWP_NOACTIVATE);
      continue;
    }
    // A drop-down combo box is as high as its edit field: set the field so that the closed box
    // has the described height; the window's own height holds the list as well.
    SetWindowPos(h, nullptr, x, y, largura, altura * (kLinhasLista + 1),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The field's borders depend on the version of the control: measure and correct.
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
      RECT r;
      GetWindowRect(h, &r);
      const int diferenca = altura - (r.bottom - r.top);
      if (diferenca == 0) break;
      const auto campo = SendMessageW(h, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
      SendMessageW(h, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                   std::max<LPARAM>(1, campo + diferenca));
    }
  }

  // The icons at this DPI, for the title bar and the taskbar.
  for (auto [tipo, metricaX, metricaY] : {std::tuple{ICON_BIG, SM_CXICON, SM_CYICON},
                                          std::tuple{ICON_SMALL, SM_CXSMICON, SM_CYSMICON}}) {
    auto *icone = static_cast<HICON>(LoadImageW(instancia_, MAKEINTRESOURCEW(ID_ICONE_PROGRAMA),
                                                IMAGE_ICON, MetricaDoSistema(metricaX, dpi_),
                                                MetricaDoSistema(metricaY, dpi_), LR_SHARED));
    SendMessageW(form1_, WM_SETICON, static_cast<WPARAM>(tipo), reinterpret_cast<LPARAM>(icone));
  }

  RECT r{0, 0, PixelsDeTwips(form1::kLarguraCliente, dpi_),
         PixelsDeTwips(form1::kAlturaCliente, dpi_)};
  AjustaRetangulo(r, kEstiloForm1, 0, dpi_);
  SetWindowPos(form1_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(form1_, nullptr, TRUE);
}

}  // namespace janela_win32
