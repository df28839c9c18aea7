// The program's life on the window's thread: Form_Load, the window shown, and its message loop
// until it is closed. Tab goes by tab index and the arrow keys through an option group as it is
// seen, not by the order of the sibling windows that the dialog manager would follow; Enter
// presses the focused button. While a load runs on a thread of its own, a second loop keeps the
// window answering, with the operator's input dropped.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include "interno.h"
#include "window/win32/janela_win32.h"

namespace janela_win32 {

using form1::DescricaoControle;
using form1::Tipo;

int JanelaWin32::Executa(int mostra) {
  if (!form_->Carrega()) return 1;
  foco_ = nullptr;
  for (HWND h : ordemTab_)
    if (IsWindowEnabled(h)) {
      foco_ = h;
      break;
    }
  ShowWindow(form1_, mostra);
  UpdateWindow(form1_);
  if (foco_ != nullptr) SetFocus(foco_);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Tab goes by tab index, not by the order of the sibling windows (see OrdenaPlanos).
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && form1_ != nullptr &&
        (msg.hwnd == form1_ || IsChild(form1_, msg.hwnd))) {
      MoveFoco(GetKeyState(VK_SHIFT) < 0);
      continue;
    }
    // Arrows go through an option group as it is seen, not in the order of the windows.
    if (msg.message == WM_KEYDOWN &&
        (msg.wParam == VK_LEFT || msg.wParam == VK_RIGHT || msg.wParam == VK_UP ||
         msg.wParam == VK_DOWN) &&
        MoveNoGrupo(msg.hwnd, msg.wParam == VK_LEFT || msg.wParam == VK_UP))
      continue;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && PressionaComEnter(msg)) continue;
    if (form1_ != nullptr && IsDialogMessageW(form1_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

// Enter on a push button presses it, as Space does and as a dialog presses its focused button
// (the dialog manager would send IDOK to the window, which is no control here). Once however long
// the key is held. False for any other control: the key goes on as before.
bool JanelaWin32::PressionaComEnter(const MSG &msg) {
  const auto controle = ControleDe(msg.hwnd);
  if (!controle || linhas_[static_cast<size_t>(*controle)]->tipo != Tipo::Botao ||
      !IsWindowEnabled(msg.hwnd))
    return false;
  const bool repetida = (msg.lParam & (LPARAM{1} << 30)) != 0;  // the key was down already
  // Pressed and released as a click does: the button tells its parent BN_CLICKED (Comando).
  if (!repetida) SendMessageW(msg.hwnd, BM_CLICK, 0, 0);
  return true;
}

// What the operator does to the window or its controls: keys, the pointer over the client area
// and the frame (the title bar's buttons too), and a click posted to a control.
bool JanelaWin32::EntradaNaJanela(const MSG &msg) const {
  const UINT m = msg.message;
  const bool entrada = (m >= WM_KEYFIRST && m <= WM_KEYLAST) ||
                       (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
                       (m >= WM_NCMOUSEMOVE && m <= WM_NCXBUTTONDBLCLK) || m == BM_CLICK;
  return entrada && form1_ != nullptr && (msg.hwnd == form1_ || IsChild(form1_, msg.hwnd));
}

void JanelaWin32::ExecutaModal(const std::function<void()> &trabalho) {
  if (ocupada_) throw std::logic_error("Uma carga já está em andamento.");
  HANDLE terminou = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (terminou == nullptr) throw std::runtime_error("Não foi possível esperar pela carga.");
  std::exception_ptr falha;
  std::thread carga;
  try {
    carga = std::thread([&] {
      try {
        trabalho();
      } catch (...) {
        falha = std::current_exception();
      }
      SetEvent(terminou);
    });
  } catch (...) {
    CloseHandle(terminou);
    throw;
  }
  ocupada_ = true;
  PublicaCargaParaPiloto(form1_, true);
  // The window's loop while the load runs: everything is handled as ever (painting, the
  // desktop's and other programs' messages, the load's own requests, NaJanela), but the
  // operator's input to the window is dropped, as under a modal box. Not kept for later: a
  // click on Enviar would start another load. The controls keep their enabled state, and the
  // boxes that the load shows run their own loops.
  bool sair = false;
  WPARAM status = 0;
  while (MsgWaitForMultipleObjectsEx(1, &terminou, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) !=
         WAIT_OBJECT_0) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        sair = true;  // for the program's loop, once the load is over
        status = msg.wParam;
        continue;
      }
      if (EntradaNaJanela(msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  carga.join();
  CloseHandle(terminou);
  ocupada_ = false;
  PublicaCargaParaPiloto(form1_, false);
  if (sair) PostQuitMessage(static_cast<int>(status));
  if (falha) std::rethrow_exception(falha);
}

void JanelaWin32::MoveFoco(bool paraTras) {
  if (ordemTab_.empty()) return;
  HWND atual = GetFocus();
  // The combo box's edit field has the focus when the combo box has it.
  while (atual != nullptr &&
         std::find(ordemTab_.begin(), ordemTab_.end(), atual) == ordemTab_.end())
    atual = GetParent(atual);
  const auto n = static_cast<std::ptrdiff_t>(ordemTab_.size());
  const std::ptrdiff_t pos =
      atual == nullptr ? (paraTras ? 0 : n - 1)
                       : std::find(ordemTab_.begin(), ordemTab_.end(), atual) - ordemTab_.begin();
  for (std::ptrdiff_t i = 1; i <= n; ++i) {
    HWND h = ordemTab_[static_cast<size_t>(((pos + (paraTras ? -i : i)) % n + n) % n)];
    if (IsWindowEnabled(h) && IsWindowVisible(h)) {
      SetFocus(h);
      return;
    }
  }
}

// The options of `opcao`'s frame, top to bottom and left to right as laid out, are a ring: the
// focus moves to the next (or previous) enabled one and selects it, as a click does, so that its
// Click runs. False when `opcao` is not an option: the dialog manager handles the key then.
bool JanelaWin32::MoveNoGrupo(HWND opcao, bool paraTras) {
  if (form1_ == nullptr) return false;
  const auto controle = ControleDe(opcao);
  if (!controle) return false;
  const DescricaoControle *atual = linhas_[static_cast<size_t>(*controle)];
  if (atual->tipo != Tipo::Opcao) return false;
  std::vector<const DescricaoControle *> grupo;
  for (const auto &d : descricao_)
    if (d.tipo == Tipo::Opcao && d.container == atual->container) grupo.push_back(&d);
  std::stable_sort(grupo.begin(), grupo.end(), [](const auto *a, const auto *b) {
    return std::tie(a->top, a->left) < std::tie(b->top, b->left);
  });
  const auto n = static_cast<std::ptrdiff_t>(grupo.size());
  const std::ptrdiff_t pos = std::find(grupo.begin(), grupo.end(), atual) - grupo.begin();
  for (std::ptrdiff_t i = 1; i < n; ++i) {
    HWND h = Hwnd(grupo[static_cast<size_t>(((pos + (paraTras ? -i : i)) % n + n) % n)]->controle);
    if (IsWindowEnabled(h) && IsWindowVisible(h)) {
      SetFocus(h);
      // Checks it, clears its siblings and tells the frame BN_CLICKED, which reaches Comando.
      SendMessageW(h, BM_CLICK, 0, 0);
      return true;
    }
  }
  return true;
}

}  // namespace janela_win32
