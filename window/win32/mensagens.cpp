// The program's life on the window's one thread: Form_Load, the window shown, and its message
// loop until it is closed. Tab goes by tab index and the arrow keys through an option group as
// it is seen, not by the order of the sibling windows that the dialog manager would follow.
#include <windows.h>

#include <algorithm>
#include <cstddef>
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
    if (form1_ != nullptr && IsDialogMessageW(form1_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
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
