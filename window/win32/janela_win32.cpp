// The window's procedures, which hand each click to Form1 and paint the described backgrounds,
// and Form1's operations on the Win32 controls (the bar's are in barra_progresso.cpp).
#include "window/win32/janela_win32.h"

// After windows.h, which it needs.
#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

#include "interno.h"

namespace janela_win32 {

using form1::Controle;
using form1::DescricaoControle;
using form1::Tipo;

JanelaWin32::JanelaWin32(HINSTANCE instancia) : instancia_(instancia) {
  form_ = std::make_unique<form1::Form1>(*this);
}

JanelaWin32::~JanelaWin32() {
  form_.reset();
  if (form1_ != nullptr) DestroyWindow(form1_);
  if (fonte_ != nullptr) DeleteObject(fonte_);
  for (HBRUSH p : pinceis_)
    if (p != nullptr) DeleteObject(p);
}

void JanelaWin32::Cria(std::span<const DescricaoControle> controles) {
  descricao_ = controles;
  CriaJanela();
  CriaControles();
  Dispoe();
}

// ---- The window's procedures ----

LRESULT CALLBACK JanelaWin32::ProcForm1(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto *cria = reinterpret_cast<CREATESTRUCTW *>(lp);
    auto *self = static_cast<JanelaWin32 *>(cria->lpCreateParams);
    self->form1_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto *self = reinterpret_cast<JanelaWin32 *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  // No exception may cross the system's code that called this procedure. Form1 reports the
  // failures of its handlers itself; one of the window's own is reported the same way.
  try {
    return self->Trata(msg, wp, lp);
  } catch (const std::exception &falha) {
    MostraFalha(hwnd, falha);
    return 0;
  }
}

// Frames pass what their controls tell them on to Form1, and paint what lies between them.
LRESULT CALLBACK JanelaWin32::ProcMoldura(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                          DWORD_PTR) {
  switch (msg) {
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      return SendMessageW(GetAncestor(hwnd, GA_ROOT), msg, wp, lp);
    case WM_ERASEBKGND: {
      // A group box draws its border and caption only; as the parent of its controls it must
      // fill what lies between them itself.
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, ProcMoldura, 0);
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

LRESULT JanelaWin32::Trata(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      if (lp != 0) Comando(LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // The described backgrounds (the two display labels); every other control, those inside
      // frames too, stands on the window's face colour.
      auto *dc = reinterpret_cast<HDC>(wp);
      if (HBRUSH b = Fundo(reinterpret_cast<HWND>(lp), dc)) return reinterpret_cast<LRESULT>(b);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DPICHANGED: {
      const auto *sugerido = reinterpret_cast<const RECT *>(lp);
      SetWindowPos(form1_, nullptr, sugerido->left, sugerido->top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      Dispoe();
      return 0;
    }
    case WM_ACTIVATE:
      // The focus comes back to the control that had it when the window is activated again.
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f != nullptr && IsChild(form1_, f)) foco_ = f;
      } else if (foco_ != nullptr && IsWindowEnabled(foco_)) {
        SetFocus(foco_);
        return 0;
      }
      break;
    case kMsgNaJanela:
      // An operation that the load's thread asked for; it takes its own failures back.
      (*reinterpret_cast<const std::function<void()> *>(lp))();
      return 0;
    case WM_CLOSE:
      // As under a modal box, a load is not cut off: the printer would be left half loaded.
      if (ocupada_) return 0;
      // Form_Unload skips its own failures; the window always closes.
      form_->Descarrega();
      DestroyWindow(form1_);
      return 0;
    case WM_DESTROY:
      form1_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(form1_, msg, wp, lp);
}

void JanelaWin32::Comando(WORD id, WORD codigo) {
  if (codigo != BN_CLICKED) return;
  const auto controle = ControleDoId(id);
  if (!controle) return;
  const DescricaoControle *d = linhas_[static_cast<size_t>(*controle)];
  if (d == nullptr || (d->tipo != Tipo::Botao && d->tipo != Tipo::Opcao)) return;
  // An option that gets the focus from the keyboard tells its parent BN_CLICKED without being
  // selected; its Click is the operator's selecting it.
  if (d->tipo == Tipo::Opcao && SendMessageW(Hwnd(*controle), BM_GETCHECK, 0, 0) != BST_CHECKED)
    return;
  // A click that is no input of the operator's (a message sent by an assistive tool) runs no
  // handler either while a load runs: one handler at a time.
  if (ocupada_) return;
  form_->Click(*controle);
}

HBRUSH JanelaWin32::Fundo(HWND controle, HDC dc) {
  const auto c = ControleDe(controle);
  if (!c) return nullptr;
  const DescricaoControle *d = linhas_[static_cast<size_t>(*c)];
  if (!d->fundo) return nullptr;
  const COLORREF fundo = CorWin32(*d->fundo);
  SetBkColor(dc, fundo);
  SetTextColor(dc, TextoLegivelSobre(fundo));
  return pinceis_[static_cast<size_t>(*c)];
}

// ---- Form1's operations ----
// Each is carried out on the window's thread (NaJanela), also when a load calls it from its own.

void JanelaWin32::DefineCaption(Controle controle, const std::u16string &texto) {
  NaJanela(form1_, [&] {
    HWND h = Hwnd(controle);
    SetWindowTextW(h, Largo(texto).c_str());
    Dica(h, L"");
  });
}

void JanelaWin32::DefineDica(Controle controle, const std::u16string &texto) {
  NaJanela(form1_, [&] { Dica(Hwnd(controle), Largo(texto)); });
}

void JanelaWin32::Dica(HWND rotulo, const std::wstring &texto) {
  if (dica_ == nullptr && texto.empty()) return;
  if (dica_ == nullptr) {
    // Shown also while another program is active; '&' and tabs as they are.
    dica_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                            WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, form1_, nullptr, instancia_, nullptr);
    if (dica_ == nullptr) throw std::runtime_error("Não foi possível criar a dica do rótulo.");
    // A long reason wraps at about four inches, instead of running across the screen.
    SendMessageW(dica_, TTM_SETMAXTIPWIDTH, 0, PixelsDeTwips(5760, dpi_));
  }
  // The label is the tool (it takes the pointer's messages: SS_NOTIFY), watched by subclassing.
  TTTOOLINFOW ferramenta{};
  ferramenta.cbSize = sizeof ferramenta;
  ferramenta.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ferramenta.hwnd = GetParent(rotulo);
  ferramenta.uId = reinterpret_cast<UINT_PTR>(rotulo);
  std::wstring copia = texto;
  ferramenta.lpszText = copia.data();
  SendMessageW(dica_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ferramenta));
  if (!texto.empty() &&
      SendMessageW(dica_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ferramenta)) == FALSE)
    throw std::runtime_error("Não foi possível mostrar a dica do rótulo.");
}

void JanelaWin32::DefineEnabled(Controle controle, bool habilitado) {
  NaJanela(form1_, [&] { EnableWindow(Hwnd(controle), habilitado ? TRUE : FALSE); });
}

bool JanelaWin32::LeValue(Controle opcao) {
  return NaJanela(form1_,
                  [&] { return SendMessageW(Hwnd(opcao), BM_GETCHECK, 0, 0) == BST_CHECKED; });
}

std::u16string JanelaWin32::LeTextoBanco() {
  return NaJanela(form1_, [&] {
    HWND h = Hwnd(Controle::Combo_Banco);
    const int n = GetWindowTextLengthW(h);
    std::wstring texto(static_cast<size_t>(n) + 1, L'\0');
    const int lidos = GetWindowTextW(h, texto.data(), n + 1);
    texto.resize(static_cast<size_t>(std::max(lidos, 0)));
    return DeLargo(texto);
  });
}

void JanelaWin32::AddItemBanco(const std::u16string &texto) {
  NaJanela(form1_, [&] {
    // CB_ADDSTRING appends (the list is not sorted) and leaves the edit field as it is.
    const LRESULT r = SendMessageW(Hwnd(Controle::Combo_Banco), CB_ADDSTRING, 0,
                                   reinterpret_cast<LPARAM>(Largo(texto).c_str()));
    if (r == CB_ERR || r == CB_ERRSPACE)
      throw std::runtime_error("Não foi possível acrescentar o banco à lista.");
  });
}

void JanelaWin32::MsgBox(const std::u16string &texto, form1::Icone icone,
                         const std::u16string &titulo) {
  UINT estilo = MB_OK;
  switch (icone) {
    case form1::Icone::Critico:
      estilo |= MB_ICONERROR;
      break;
    case form1::Icone::Exclamacao:
      estilo |= MB_ICONEXCLAMATION;
      break;
    case form1::Icone::Informacao:
      estilo |= MB_ICONINFORMATION;
      break;
  }
  // Owned by Form1 (hidden still while Form_Load runs), so that it is modal over it; shown by
  // the window's thread, also at the end of a load.
  NaJanela(form1_, [&] { MostraCaixa(form1_, texto, titulo, estilo); });
}

void JanelaWin32::Repinta() {
  NaJanela(form1_, [&] {
    // Paint what changed now: Form_Load runs before any message loop.
    if (form1_ == nullptr) return;
    RedrawWindow(form1_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Wine copies what a window painted to the display when its thread waits for messages,
    // and otherwise at most every 50 ms after such a wait: the changes made right after a
    // click would wait for the next one. So wait for messages, for no time: nothing is taken
    // from the queue and no handler runs (on Windows the wait does nothing else either).
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
  });
}

}  // namespace janela_win32
