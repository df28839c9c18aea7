// The window and its controls, made from Form1's description: kinds, containers, captions,
// enabled states, backgrounds, drawing order and tab order. Where they go is Dispoe's
// (disposicao.cpp).
#include <windows.h>

// After windows.h, which it needs.
#include <commctrl.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "interno.h"
#include "window/win32/janela_win32.h"
#include "window/win32/recursos.h"

namespace janela_win32 {

using form1::Controle;
using form1::DescricaoControle;
using form1::Tipo;

namespace {

// Buttons, options and group boxes read '&' as an access key; every caption is shown as given.
std::wstring SemTeclaDeAcesso(const std::wstring &caption) {
  std::wstring s;
  for (const wchar_t c : caption) {
    s += c;
    if (c == L'&') s += L'&';
  }
  return s;
}

bool PodeTerFoco(Tipo tipo) {
  return tipo == Tipo::Botao || tipo == Tipo::Opcao || tipo == Tipo::Combo;
}

}  // namespace

void JanelaWin32::CriaJanela() {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_TAB_CLASSES};
  InitCommonControlsEx(&icc);

  WNDCLASSEXW classe{};
  classe.cbSize = sizeof classe;
  classe.lpfnWndProc = ProcForm1;
  classe.hInstance = instancia_;
  classe.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  classe.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  classe.lpszClassName = kClasseForm1;
  // The icons are set per DPI in Dispoe; these are the class's defaults.
  classe.hIcon = static_cast<HICON>(LoadImageW(instancia_, MAKEINTRESOURCEW(ID_ICONE_PROGRAMA),
                                               IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  classe.hIconSm = static_cast<HICON>(LoadImageW(instancia_, MAKEINTRESOURCEW(ID_ICONE_PROGRAMA),
                                                 IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  if (RegisterClassExW(&classe) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("Não foi possível registrar a classe da janela.");

  // Created hidden at the system's default place; sized once the DPI of its monitor is known.
  const std::wstring titulo = Largo(form1::kTitulo);
  form1_ =
      CreateWindowExW(0, kClasseForm1, titulo.c_str(), kEstiloForm1, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instancia_, this);
  if (form1_ == nullptr) throw std::runtime_error("Não foi possível criar a janela.");
}

void JanelaWin32::CriaControles() {
  pinceis_.assign(controles_.size(), nullptr);
  for (const auto &d : descricao_) {
    HWND pai = d.container == Controle::Form1 ? form1_ : Hwnd(d.container);
    const wchar_t *classe = WC_BUTTONW;
    DWORD estilo = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    DWORD estiloEx = 0;
    std::wstring caption = SemTeclaDeAcesso(Largo(d.caption));
    switch (d.tipo) {
      case Tipo::Botao:
        estilo |= BS_PUSHBUTTON | WS_TABSTOP;
        break;
      case Tipo::Moldura:
        // A frame contains its controls: it is their parent window, so that its options form
        // one group of their own whatever the order of the others.
        estilo |= BS_GROUPBOX | WS_CLIPCHILDREN;
        estiloEx |= WS_EX_CONTROLPARENT;
        break;
      case Tipo::Opcao:
        estilo |= BS_AUTORADIOBUTTON | WS_TABSTOP;
        break;
      case Tipo::Combo:
        // Drop-down with an edit field; no CBS_SORT: entries stay in the order added.
        classe = WC_COMBOBOXW;
        estilo |= CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
        caption.clear();
        break;
      case Tipo::Barra:
        // Filled continuously, so that a fraction shows as it is (visual styles always do).
        classe = PROGRESS_CLASSW;
        estilo |= PBS_SMOOTH;
        caption.clear();
        break;
      case Tipo::Rotulo:
        // SS_NOTIFY: the label takes the pointer's messages, so that its tooltip shows.
        classe = WC_STATICW;
        estilo |= SS_LEFT | SS_NOPREFIX | SS_NOTIFY;
        caption = Largo(d.caption);
        break;
    }
    if (!d.enabled) estilo |= WS_DISABLED;
    HWND h = CreateWindowExW(estiloEx, classe, caption.c_str(), estilo, 0, 0, 0, 0, pai,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdDe(d.controle))),
                             instancia_, nullptr);
    if (h == nullptr)
      throw std::runtime_error(std::string("Não foi possível criar o controle ") + d.nome + ".");
    if (d.tipo == Tipo::Moldura) SetWindowSubclass(h, ProcMoldura, 0, 0);
    controles_.at(static_cast<size_t>(d.controle)) = h;
    linhas_.at(static_cast<size_t>(d.controle)) = &d;
    if (d.fundo) pinceis_[static_cast<size_t>(d.controle)] = CreateSolidBrush(CorWin32(*d.fundo));
  }
  SendMessageW(Hwnd(Controle::ProgressBar1), PBM_SETRANGE32, 0, kPassosBarra);
  OrdenaPlanos();

  std::vector<const DescricaoControle *> porTab;
  for (const auto &d : descricao_)
    if (PodeTerFoco(d.tipo)) porTab.push_back(&d);
  std::stable_sort(porTab.begin(), porTab.end(),
                   [](const auto *a, const auto *b) { return a->tabIndex < b->tabIndex; });
  ordemTab_.clear();
  for (const auto *d : porTab) ordemTab_.push_back(Hwnd(d->controle));
}

// Win32 ties three things to the order of sibling windows: drawing (the first sibling is in
// front), the dialog manager's tab order, and its groups (WS_GROUP starts one). Here the sibling
// order is the drawing order alone, the description's front to back (Cmd_Fecha before Frame1,
// Combo_Banco before Opt_Parcial; WS_CLIPSIBLINGS lets the one in front win where they overlap).
// Tab order is kept apart from it, by tab index (MoveFoco). Option groups are the frames
// themselves: each frame is the parent of its options, and an automatic option clears only its
// siblings; WS_GROUP only closes a run of options, so that the arrow keys stay inside it.
void JanelaWin32::OrdenaPlanos() {
  std::map<HWND, HWND> anteriorNoPai;  // the last sibling placed, per parent
  for (const auto &d : descricao_) {
    HWND h = Hwnd(d.controle);
    HWND pai = GetParent(h);
    const auto anterior = anteriorNoPai.find(pai);
    SetWindowPos(h, anterior == anteriorNoPai.end() ? HWND_TOP : anterior->second, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    LONG_PTR estilo = GetWindowLongPtrW(h, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_GROUP);
    const bool continuaGrupo =
        anterior != anteriorNoPai.end() && d.tipo == Tipo::Opcao &&
        (GetWindowLongPtrW(anterior->second, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
    if (!continuaGrupo) estilo |= WS_GROUP;
    SetWindowLongPtrW(h, GWL_STYLE, estilo);
    anteriorNoPai[pai] = h;
  }
}

HWND JanelaWin32::Hwnd(Controle controle) const {
  const auto i = static_cast<size_t>(controle);
  if (i >= controles_.size() || controles_[i] == nullptr)
    throw std::logic_error("Controle desconhecido");
  return controles_[i];
}

std::optional<Controle> JanelaWin32::ControleDe(HWND h) const {
  if (h == nullptr) return std::nullopt;
  const auto controle = ControleDoId(GetDlgCtrlID(h));
  // A window inside a control (the combo box's edit field) may bear any identifier.
  if (!controle || controles_[static_cast<size_t>(*controle)] != h) return std::nullopt;
  return controle;
}

}  // namespace janela_win32
