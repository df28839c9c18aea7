#include "window/win32/janela_win32.h"

// After windows.h, which they need.
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "window/win32/recursos.h"

using form1::Controle;
using form1::DescricaoControle;
using form1::Tipo;
using janela_win32::kIdPrimeiroControle;
using janela_win32::kPassosBarra;
using janela_win32::PixelsDeTwips;

namespace {

constexpr DWORD kEstiloForm1 =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
// How many entries Combo_Banco's drop-down list shows before it scrolls.
constexpr int kLinhasLista = 8;

// wchar_t is 16 bits on Windows: the same UTF-16 units either way.
std::wstring W(const std::u16string &texto) {
  return std::wstring(texto.begin(), texto.end());
}

std::wstring W(const char16_t *texto) {
  return W(std::u16string(texto));
}

std::wstring DeUtf8(const char *texto) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, texto, -1, nullptr, 0);
  if (n <= 1) return {};
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, texto, -1, w.data(), n);
  w.resize(static_cast<size_t>(n) - 1);
  return w;
}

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

// A colour of the description as Win32 reads it: 0x00BBGGRR is already a COLORREF, 0x800000nn
// is system colour nn.
COLORREF CorWin32(form1::Cor cor) {
  return form1::EhCorSistema(cor) ? GetSysColor(static_cast<int>(cor & 0xFF))
                                  : static_cast<COLORREF>(cor);
}

// Black or white, whichever reads better on `fundo` (relative luminance, sRGB weights):
// Lbl_Banco's system colour 9 is black under Wine and on current Windows, and black text on
// it could not be read.
COLORREF TextoLegivelSobre(COLORREF fundo) {
  const double luz =
      0.2126 * GetRValue(fundo) + 0.7152 * GetGValue(fundo) + 0.0722 * GetBValue(fundo);
  return luz < 128.0 ? RGB(0xFF, 0xFF, 0xFF) : RGB(0, 0, 0);
}

}  // namespace

int janela_win32::PixelsDeTwips(int twips, UINT dpi) {
  return static_cast<int>(std::lround(static_cast<double>(twips) * dpi / 1440.0));
}

JanelaWin32::JanelaWin32(HINSTANCE instancia) : instancia_(instancia) {
  form_ = std::make_unique<Form1>(*this);
}

JanelaWin32::~JanelaWin32() {
  form_.reset();
  if (form1_ != nullptr) DestroyWindow(form1_);
  if (fonte_ != nullptr) DeleteObject(fonte_);
  for (HBRUSH p : pinceis_)
    if (p != nullptr) DeleteObject(p);
}

// ---- Creation and layout ----

void JanelaWin32::Cria(std::span<const DescricaoControle> controles) {
  descricao_ = controles;
  CriaJanela();
  CriaControles();
  Dispoe();
}

void JanelaWin32::CriaJanela() {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);

  WNDCLASSEXW classe{};
  classe.cbSize = sizeof classe;
  classe.lpfnWndProc = ProcForm1;
  classe.hInstance = instancia_;
  classe.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  classe.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  classe.lpszClassName = janela_win32::kClasseForm1;
  // The icons are set per DPI in Dispoe; these are the class's defaults.
  classe.hIcon = static_cast<HICON>(LoadImageW(instancia_, MAKEINTRESOURCEW(ID_ICONE_PROGRAMA),
                                               IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  classe.hIconSm = static_cast<HICON>(LoadImageW(instancia_, MAKEINTRESOURCEW(ID_ICONE_PROGRAMA),
                                                 IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  if (RegisterClassExW(&classe) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("Não foi possível registrar a classe da janela.");

  // Created hidden at the system's default place; sized once the DPI of its monitor is known.
  const std::wstring titulo = W(form1::kTitulo);
  form1_ = CreateWindowExW(0, janela_win32::kClasseForm1, titulo.c_str(), kEstiloForm1,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                           nullptr, instancia_, this);
  if (form1_ == nullptr) throw std::runtime_error("Não foi possível criar a janela.");
}

void JanelaWin32::CriaControles() {
  pinceis_.assign(controles_.size(), nullptr);
  for (const auto &d : descricao_) {
    HWND pai = d.container == Controle::Form1 ? form1_ : Hwnd(d.container);
    const wchar_t *classe = WC_BUTTONW;
    DWORD estilo = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    DWORD estiloEx = 0;
    std::wstring caption = SemTeclaDeAcesso(W(d.caption));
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
        classe = WC_STATICW;
        estilo |= SS_LEFT | SS_NOPREFIX;
        caption = W(d.caption);
        break;
    }
    if (!d.enabled) estilo |= WS_DISABLED;
    HWND h = CreateWindowExW(
        estiloEx, classe, caption.c_str(), estilo, 0, 0, 0, 0, pai,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdPrimeiroControle + d.tabIndex)), instancia_,
        nullptr);
    if (h == nullptr)
      throw std::runtime_error(std::string("Não foi possível criar o controle ") + d.nome + ".");
    if (d.tipo == Tipo::Moldura) SetWindowSubclass(h, ProcMoldura, 0, 0);
    controles_.at(static_cast<size_t>(d.controle)) = h;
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

void JanelaWin32::Dispoe() {
  dpi_ = GetDpiForWindow(form1_);
  NONCLIENTMETRICSW metricas{};
  metricas.cbSize = sizeof metricas;
  SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metricas, &metricas, 0, dpi_);
  HFONT nova = CreateFontIndirectW(&metricas.lfMessageFont);
  for (HWND h : controles_) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(nova), FALSE);
  if (fonte_ != nullptr) DeleteObject(fonte_);
  fonte_ = nova;
  SetPropW(form1_, janela_win32::kPropriedadeDpi,
           reinterpret_cast<HANDLE>(static_cast<INT_PTR>(dpi_)));
  SetPropW(
      form1_, janela_win32::kPropriedadeAlturaFonte,
      reinterpret_cast<HANDLE>(static_cast<INT_PTR>(std::abs(metricas.lfMessageFont.lfHeight))));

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
                                                IMAGE_ICON, GetSystemMetricsForDpi(metricaX, dpi_),
                                                GetSystemMetricsForDpi(metricaY, dpi_), LR_SHARED));
    SendMessageW(form1_, WM_SETICON, static_cast<WPARAM>(tipo), reinterpret_cast<LPARAM>(icone));
  }

  RECT r{0, 0, PixelsDeTwips(form1::kLarguraCliente, dpi_),
         PixelsDeTwips(form1::kAlturaCliente, dpi_)};
  AdjustWindowRectExForDpi(&r, kEstiloForm1, FALSE, 0, dpi_);
  SetWindowPos(form1_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(form1_, nullptr, TRUE);
}

HWND JanelaWin32::Hwnd(Controle controle) const {
  const auto i = static_cast<size_t>(controle);
  if (i >= controles_.size() || controles_[i] == nullptr)
    throw std::logic_error("Controle desconhecido");
  return controles_[i];
}

// ---- The program's life ----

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
  if (form1_ == nullptr || opcao == nullptr) return false;
  const DescricaoControle *atual = nullptr;
  for (const auto &d : descricao_)
    if (d.tipo == Tipo::Opcao && Hwnd(d.controle) == opcao) atual = &d;
  if (atual == nullptr) return false;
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

void JanelaWin32::Comando(WORD id, WORD codigo) {
  if (codigo != BN_CLICKED) return;
  for (const auto &d : descricao_) {
    if (kIdPrimeiroControle + d.tabIndex != id) continue;
    if (d.tipo != Tipo::Botao && d.tipo != Tipo::Opcao) return;
    // An option that gets the focus from the keyboard tells its parent BN_CLICKED without
    // being selected; its Click is the operator's selecting it.
    if (d.tipo == Tipo::Opcao && SendMessageW(Hwnd(d.controle), BM_GETCHECK, 0, 0) != BST_CHECKED)
      return;
    form_->Click(d.controle);
    return;
  }
}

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
    const std::wstring titulo = W(form1::kTitulo);
    MessageBoxW(hwnd, DeUtf8(falha.what()).c_str(), titulo.c_str(), MB_OK | MB_ICONERROR);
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
    case WM_CLOSE:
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

HBRUSH JanelaWin32::Fundo(HWND controle, HDC dc) {
  for (const auto &d : descricao_) {
    if (!d.fundo || controles_[static_cast<size_t>(d.controle)] != controle) continue;
    const COLORREF fundo = CorWin32(*d.fundo);
    SetBkColor(dc, fundo);
    SetTextColor(dc, TextoLegivelSobre(fundo));
    return pinceis_[static_cast<size_t>(d.controle)];
  }
  return nullptr;
}

// ---- Form1's operations ----

void JanelaWin32::DefineCaption(Controle controle, const std::u16string &texto) {
  SetWindowTextW(Hwnd(controle), W(texto).c_str());
}

void JanelaWin32::DefineEnabled(Controle controle, bool habilitado) {
  EnableWindow(Hwnd(controle), habilitado ? TRUE : FALSE);
}

bool JanelaWin32::LeValue(Controle opcao) {
  return SendMessageW(Hwnd(opcao), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::u16string JanelaWin32::LeTextoBanco() {
  HWND h = Hwnd(Controle::Combo_Banco);
  const int n = GetWindowTextLengthW(h);
  std::wstring texto(static_cast<size_t>(n) + 1, L'\0');
  const int lidos = GetWindowTextW(h, texto.data(), n + 1);
  texto.resize(static_cast<size_t>(std::max(lidos, 0)));
  return std::u16string(texto.begin(), texto.end());
}

void JanelaWin32::AddItemBanco(const std::u16string &texto) {
  // CB_ADDSTRING appends (the list is not sorted) and leaves the edit field as it is.
  const LRESULT r = SendMessageW(Hwnd(Controle::Combo_Banco), CB_ADDSTRING, 0,
                                 reinterpret_cast<LPARAM>(W(texto).c_str()));
  if (r == CB_ERR || r == CB_ERRSPACE)
    throw std::runtime_error("Não foi possível acrescentar o banco à lista.");
}

void JanelaWin32::DefineMaxBarra(float maximo) {
  maximo_ = maximo;
  valor_ = std::min(valor_, maximo_);
  MostraBarra();
}

void JanelaWin32::DefineValueBarra(float valor) {
  valor_ = valor;
  MostraBarra();
}

// The bar keeps the float Max and Value and shows Value / Max in kPassosBarra steps, so that a
// third of Max is a third of the bar. A Max of 0 (an empty layout file) shows an empty bar.
void JanelaWin32::MostraBarra() {
  HWND h = Hwnd(Controle::ProgressBar1);
  const double fracao = maximo_ > 0.0f ? static_cast<double>(valor_) / maximo_ : 0.0;
  const int nova = static_cast<int>(std::lround(std::clamp(fracao, 0.0, 1.0) * kPassosBarra));
  if (nova > posicao_) {
    // With visual styles the bar glides forward on timer messages, which a load, holding the
    // thread, never lets run; a move backwards is drawn at once. So go one step past and back.
    if (nova == kPassosBarra) SendMessageW(h, PBM_SETRANGE32, 0, kPassosBarra + 1);
    SendMessageW(h, PBM_SETPOS, static_cast<WPARAM>(nova + 1), 0);
  }
  SendMessageW(h, PBM_SETPOS, static_cast<WPARAM>(nova), 0);
  if (nova == kPassosBarra) SendMessageW(h, PBM_SETRANGE32, 0, kPassosBarra);
  posicao_ = nova;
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
  // Owned by Form1 (hidden still while Form_Load runs), so that it is modal over it.
  MessageBoxW(form1_, W(texto).c_str(), W(titulo).c_str(), estilo);
}

void JanelaWin32::Repinta() {
  // A load holds the thread and handles no message: paint what changed now.
  if (form1_ == nullptr) return;
  RedrawWindow(form1_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  // Wine copies what a window painted to the display when its thread waits for messages, and
  // otherwise at most every 50 ms after such a wait, which a load never makes: the changes made
  // right after the click would stay off the screen while the printer works. So wait for
  // messages, for no time: nothing is taken from the queue and no handler runs (on Windows the
  // wait does nothing else either).
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
}
