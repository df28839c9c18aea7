// ProgressBar1: keeps the float Max and Value that Form1 hands over and shows Value / Max in
// kPassosBarra steps of the common control's bar, so that a third of Max is a third of the bar.
// A Max of 0 (an empty layout file) shows an empty bar.
#include <windows.h>

// After windows.h, which it needs.
#include <commctrl.h>

#include <algorithm>
#include <cmath>

#include "interno.h"
#include "window/win32/janela_win32.h"

namespace janela_win32 {

using form1::Controle;

void JanelaWin32::DefineMaxBarra(float maximo) {
  NaJanela(form1_, [&] {
    maximo_ = maximo;
    valor_ = std::min(valor_, maximo_);
    MostraBarra();
  });
}

void JanelaWin32::DefineValueBarra(float valor) {
  NaJanela(form1_, [&] {
    valor_ = valor;
    MostraBarra();
  });
}

void JanelaWin32::MostraBarra() {
  HWND h = Hwnd(Controle::ProgressBar1);
  const double fracao = maximo_ > 0.0f ? static_cast<double>(valor_) / maximo_ : 0.0;
  const int nova = static_cast<int>(std::lround(std::clamp(fracao, 0.0, 1.0) * kPassosBarra));
  if (nova > posicao_) {
    // With visual styles the bar glides forward on timer messages, a step behind the load; a
    // move backwards is drawn at once. So go one step past and back.
    if (nova == kPassosBarra) SendMessageW(h, PBM_SETRANGE32, 0, kPassosBarra + 1);
    SendMessageW(h, PBM_SETPOS, static_cast<WPARAM>(nova + 1), 0);
  }
  SendMessageW(h, PBM_SETPOS, static_cast<WPARAM>(nova), 0);
  if (nova == kPassosBarra) SendMessageW(h, PBM_SETRANGE32, 0, kPassosBarra);
  posicao_ = nova;
}

}  // namespace janela_win32
