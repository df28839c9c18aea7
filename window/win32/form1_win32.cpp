#include "window/win32/form1_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <tuple>

#include "window/win32/recursos.h"

namespace {

constexpr wchar_t kClasseForm1[] = L"LeiauteCheque.Form1";
constexpr DWORD kEstiloForm1 =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr COLORREF kFundoRetorno = RGB(0xE0, 0xE0, 0xE0);
// How many entries Combo_Banco's drop-down list shows before it scrolls.
constexpr int kLinhasLista = 8;

std::wstring W(const std::u16string &texto) {
  return std::wstring(texto.begin(), texto.end());
}

std::u16string U16(const std::wstring &texto) {
  return std::u16string(texto.begin(), texto.end());
}

std::wstring Utf8ParaW(std::string_view texto) {
  if (texto.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), w.data(), n);
  return w;
}

// Buttons, options and group boxes read '&' as an access key; every caption is shown as given.
std::wstring SemTeclaDeAcesso(const wchar_t *caption) {
  std::wstring s;
  for (const wchar_t *c = caption; *c != L'\0'; ++c) {
    s += *c;
    if (*c == L'&') s += L'&';
  }
  return s;
}

bool PodeTerFoco(TipoControle tipo) {
  return tipo == TipoControle::Botao || tipo == TipoControle::Opcao || tipo == TipoControle::Combo;
}

// Black or white, whichever reads better on `fundo` (relative luminance, sRGB weights).
COLORREF TextoLegivelSobre(COLORREF fundo) {
  const double luz =
      0.2126 * GetRValue(fundo) + 0.7152 * GetGValue(fundo) + 0.0722 * GetBValue(fundo);
  return luz < 128.0 ? RGB(0xFF, 0xFF, 0xFF) : RGB(0, 0, 0);
}

std::string Numero(float v) {
  char texto[32];
  snprintf(texto, sizeof texto, "%g", static_cast<double>(v));
  return texto;
}

}  // namespace

int PixelsDeTwips(int twips, UINT dpi) {
  return static_cast<int>(std::lround(static_cast<double>(twips) * dpi / 1440.0));
}

Form1Win32::Form1Win32(HINSTANCE instancia, std::wstring titulo,
                       std::span<const DescricaoControleWin32> controles, Eventos eventos)
    : instancia_(instancia),
      titulo_(std::move(titulo)),
      descricao_(controles),
      eventos_(std::move(eventos)) {}

Form1Win32::~Form1Win32() {
  if (form1_ != nullptr) DestroyWindow(form1_);
  if (fonte_ != nullptr) DeleteObject(fonte_);
  if (fundoRetorno_ != nullptr) DeleteObject(fundoRetorno_);
  if (icone_ != nullptr) DestroyIcon(icone_);
  if (iconePequeno_ != nullptr) DestroyIcon(iconePequeno_);
}

// ---- Creation and layout ----

void Form1Win32::CriaJanela(int mostra) {
  (void)mostra;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);

  WNDCLASSEXW classe{};
  classe.cbSize = sizeof classe;
  classe.lpfnWndProc = ProcForm1;
  classe.hInstance = instancia_;
  classe.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  classe.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  classe.lpszClassName = kClasseForm1;
  classe.hIcon = static_cast<HICON>(LoadImageW(instancia_, MAKEINTRESOURCEW(ID_ICONE_PROGRAMA),
                                               IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  classe.hIconSm = static_cast<HICON>(LoadImageW(instancia_, MAKEINTRESOURCEW(ID_ICONE_PROGRAMA),
                                                 IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), 0));
  icone_ = classe.hIcon;
  iconePequeno_ = classe.hIconSm;
  if (RegisterClassExW(&classe) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("Não foi possível registrar a classe da janela.");

  // Created hidden at the system's default place; sized once the DPI of its monitor is known.
  form1_ =
      CreateWindowExW(0, kClasseForm1, titulo_.c_str(), kEstiloForm1, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instancia_, this);
  if (form1_ == nullptr) throw std::runtime_error("Não foi possível criar a janela.");
  fundoRetorno_ = CreateSolidBrush(kFundoRetorno);
  CriaControles();
  Dispoe();
}

void Form1Win32::CriaControles() {
  for (const auto &d : descricao_) {
    HWND pai = std::string_view(d.container) == "Form1" ? form1_ : Hwnd(d.container);
    const wchar_t *classe = L"BUTTON";
    DWORD estilo = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    DWORD estiloEx = 0;
    std::wstring caption = SemTeclaDeAcesso(d.caption);
    switch (d.tipo) {
      case TipoControle::Botao:
        estilo |= BS_PUSHBUTTON | WS_TABSTOP;
        break;
      case TipoControle::Moldura:
        // A frame contains its options: each frame is their parent window, so that its
        // options form one group of their own whatever the order of the others.
        estilo |= BS_GROUPBOX | WS_CLIPCHILDREN;
        estiloEx |= WS_EX_CONTROLPARENT;
        break;
      case TipoControle::Opcao:
        estilo |= BS_AUTORADIOBUTTON | WS_TABSTOP;
        break;
      case TipoControle::Combo:
        classe = L"COMBOBOX";
        estilo |= CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
        caption.clear();
        break;
      case TipoControle::Barra:
        // Filled continuously, so that a fraction shows as it is (visual styles always do).
        classe = PROGRESS_CLASSW;
        estilo |= PBS_SMOOTH;
        caption.clear();
        break;
      case TipoControle::Rotulo:
        classe = L"STATIC";
        estilo |= SS_LEFT | SS_NOPREFIX;
        caption = d.caption;
        break;
    }
    if (!d.enabled) estilo |= WS_DISABLED;
    HWND h = CreateWindowExW(
        estiloEx, classe, caption.c_str(), estilo, 0, 0, 0, 0, pai,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdPrimeiroControle + d.tabIndex)), instancia_,
        nullptr);
    if (h == nullptr)
      throw std::runtime_error(std::string("Não foi possível criar o controle ") + d.nome);
    if (d.tipo == TipoControle::Moldura) SetWindowSubclass(h, ProcMoldura, 0, 0);
    controles_.push_back({&d, h});
    porNome_.emplace(d.nome, h);
  }
  SendMessageW(Hwnd("ProgressBar1"), PBM_SETRANGE32, 0, kPassosBarra);
  MostraBarra();
  OrdenaPlanos();

  std::vector<const Controle *> porTab;
  for (const auto &c : controles_)
    if (PodeTerFoco(c.descricao->tipo)) porTab.push_back(&c);
  std::stable_sort(porTab.begin(), porTab.end(), [](const Controle *a, const Controle *b) {
    return a->descricao->tabIndex < b->descricao->tabIndex;
  });
  for (const auto *c : porTab) ordemTab_.push_back(c->hwnd);
}

// Win32 ties three things to the order of sibling windows: drawing (the first sibling is in
// front), the dialog manager's tab order and its groups (WS_GROUP starts one). Here the sibling
// order is the drawing order alone, the description's front-to-back order; tab order is kept
// apart by tab index (MoveFoco); option groups are the frames themselves (each frame is the
// parent of its options), and WS_GROUP only closes a run of options so that the dialog
// manager's arrow keys stay inside it.
void Form1Win32::OrdenaPlanos() {
  std::map<HWND, HWND> anteriorNoPai;  // the last sibling placed, per parent
  for (const auto &c : controles_) {
    HWND pai = GetParent(c.hwnd);
    auto it = anteriorNoPai.find(pai);
    HWND depois = it == anteriorNoPai.end() ? HWND_TOP : it->second;
    SetWindowPos(c.hwnd, depois, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    LONG_PTR estilo = GetWindowLongPtrW(c.hwnd, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_GROUP);
    const bool continuaGrupo =
        it != anteriorNoPai.end() && c.descricao->tipo == TipoControle::Opcao &&
        (GetWindowLongPtrW(it->second, GWL_STYLE) & 0x0F) == BS_AUTORADIOBUTTON;
    if (!continuaGrupo) estilo |= WS_GROUP;
    SetWindowLongPtrW(c.hwnd, GWL_STYLE, estilo);
    anteriorNoPai[pai] = c.hwnd;
  }
}

void Form1Win32::Dispoe() {
  dpi_ = GetDpiForWindow(form1_);
  NONCLIENTMETRICSW metricas{};
  metricas.cbSize = sizeof metricas;
  SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metricas, &metricas, 0, dpi_);
  HFONT nova = CreateFontIndirectW(&metricas.lfMessageFont);
  for (const auto &c : controles_)
    SendMessageW(c.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(nova), FALSE);
  if (fonte_ != nullptr) DeleteObject(fonte_);
  fonte_ = nova;
  SetPropW(form1_, kPropriedadeDpi, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(dpi_)));
  SetPropW(
      form1_, kPropriedadeAlturaFonte,
      reinterpret_cast<HANDLE>(static_cast<INT_PTR>(std::abs(metricas.lfMessageFont.lfHeight))));

  for (const auto &c : controles_) {
    const auto &d = *c.descricao;
    const int x = PixelsDeTwips(d.left, dpi_), y = PixelsDeTwips(d.top, dpi_);
    const int largura = PixelsDeTwips(d.width, dpi_), altura = PixelsDeTwips(d.height, dpi_);
    if (d.tipo == TipoControle::Combo) {
      // A drop-down combo box is as high as its edit field: set the field so that the closed
      // box has the described height; the window's own height holds the list as well.
      SetWindowPos(c.hwnd, nullptr, x, y, largura, altura * (kLinhasLista + 1),
                   SWP_NOZORDER | SWP_NOACTIVATE);
      // The field's borders depend on the version of the control: measure and correct.
      for (int tentativa = 0; tentativa < 3; ++tentativa) {
        RECT r;
        GetWindowRect(c.hwnd, &r);
        const int diferenca = altura - (r.bottom - r.top);
        if (diferenca == 0) break;
        const auto campo = SendMessageW(c.hwnd, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
        SendMessageW(c.hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                     std::max<LPARAM>(1, campo + diferenca));
      }
      continue;
    }
    SetWindowPos(c.hwnd, nullptr, x, y, largura, altura, SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // The icons at this DPI, for the title bar and the taskbar.
  for (auto [tipo, metricaX, metricaY] : {std::tuple{ICON_BIG, SM_CXICON, SM_CYICON},
                                          std::tuple{ICON_SMALL, SM_CXSMICON, SM_CYSMICON}}) {
    auto *icone = static_cast<HICON>(LoadImageW(instancia_, MAKEINTRESOURCEW(ID_ICONE_PROGRAMA),
                                                IMAGE_ICON, GetSystemMetricsForDpi(metricaX, dpi_),
                                                GetSystemMetricsForDpi(metricaY, dpi_), LR_SHARED));
    SendMessageW(form1_, WM_SETICON, static_cast<WPARAM>(tipo), reinterpret_cast<LPARAM>(icone));
  }

  RECT r{0, 0, PixelsDeTwips(kLarguraClienteTwips, dpi_), PixelsDeTwips(kAlturaClienteTwips, dpi_)};
  AdjustWindowRectExForDpi(&r, kEstiloForm1, FALSE, 0, dpi_);
  SetWindowPos(form1_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(form1_, nullptr, TRUE);
}

HWND Form1Win32::Hwnd(const char *nome) const {
  auto it = porNome_.find(nome);
  if (it == porNome_.end()) throw std::logic_error(std::string("Controle desconhecido: ") + nome);
  return it->second;
}

// ---- The program's life ----

int Form1Win32::Executa(int mostra) {
  CriaJanela(mostra);
  if (!ExecutaTratador([this] { eventos_.Form_Load(); })) return 1;
  foco_ = ordemTab_.empty() ? nullptr : ordemTab_.front();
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
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB &&
        (msg.hwnd == form1_ || IsChild(form1_, msg.hwnd))) {
      MoveFoco(GetKeyState(VK_SHIFT) < 0);
      continue;
    }
    if (form1_ != nullptr && IsDialogMessageW(form1_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

void Form1Win32::MoveFoco(bool paraTras) {
  if (ordemTab_.empty()) return;
  HWND atual = GetFocus();
  // The combo box's edit field has the focus when the combo box has it.
  while (atual != nullptr &&
         std::find(ordemTab_.begin(), ordemTab_.end(), atual) == ordemTab_.end())
    atual = GetParent(atual);
  const auto n = static_cast<std::ptrdiff_t>(ordemTab_.size());
  auto pos = atual == nullptr
                 ? (paraTras ? 0 : n - 1)
                 : std::find(ordemTab_.begin(), ordemTab_.end(), atual) - ordemTab_.begin();
  for (std::ptrdiff_t i = 1; i <= n; ++i) {
    HWND h = ordemTab_[static_cast<size_t>(((pos + (paraTras ? -i : i)) % n + n) % n)];
    if (IsWindowEnabled(h) && IsWindowVisible(h)) {
      SetFocus(h);
      return;
    }
  }
}

void Form1Win32::Comando(WORD id, WORD codigo) {
  if (codigo != BN_CLICKED) return;
  for (const auto &c : controles_) {
    if (kIdPrimeiroControle + c.descricao->tabIndex != id) continue;
    const auto tipo = c.descricao->tipo;
    if (tipo != TipoControle::Botao && tipo != TipoControle::Opcao) return;
    // An option that gets the focus from the keyboard tells its parent BN_CLICKED without
    // being selected; its Click is the operator's choosing it.
    if (tipo == TipoControle::Opcao && SendMessageW(c.hwnd, BM_GETCHECK, 0, 0) != BST_CHECKED)
      return;
    const std::string nome = c.descricao->nome;
    ExecutaTratador([&] { eventos_.Click(nome); });
    return;
  }
}

bool Form1Win32::ExecutaTratador(const std::function<void()> &corpo) {
  try {
    corpo();
    return true;
  } catch (const std::exception &falha) {
    RelataFalha(falha);
    return false;
  }
}

void Form1Win32::RelataFalha(const std::exception &falha) {
  const std::wstring texto = Utf8ParaW(falha.what());
  MessageBoxW(form1_, texto.c_str(), titulo_.c_str(), MB_OK | MB_ICONERROR);
}

LRESULT CALLBACK Form1Win32::ProcForm1(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto *cria = reinterpret_cast<CREATESTRUCTW *>(lp);
    auto *self = static_cast<Form1Win32 *>(cria->lpCreateParams);
    self->form1_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto *self = reinterpret_cast<Form1Win32 *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  return self->Trata(hwnd, msg, wp, lp);
}

// Frames pass what their options and buttons tell them on to Form1.
LRESULT CALLBACK Form1Win32::ProcMoldura(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                         DWORD_PTR) {
  switch (msg) {
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      return SendMessageW(GetAncestor(hwnd, GA_ROOT), msg, wp, lp);
    case WM_ERASEBKGND: {
      // A group box draws its border and caption only; as the parent of its options it must
      // fill what lies between them itself.
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, ProcMoldura, 0);
      break;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

LRESULT Form1Win32::Trata(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      if (lp != 0) Comando(LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // The two display labels have their own backgrounds; every other control, the options
      // and buttons inside frames too, stands on the window's face colour.
      if (HBRUSH b = CorRotulo(reinterpret_cast<HWND>(lp), reinterpret_cast<HDC>(wp)))
        return reinterpret_cast<LRESULT>(b);
      SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_BTNFACE));
      SetTextColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_BTNTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_DPICHANGED: {
      const auto *sugerido = reinterpret_cast<const RECT *>(lp);
      SetWindowPos(form1_, nullptr, sugerido->left, sugerido->top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      Dispoe();
      return 0;
    }
    case WM_ACTIVATE:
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
      ExecutaTratador([this] { eventos_.Form_Unload(); });
      DestroyWindow(form1_);
      return 0;
    case WM_DESTROY:
      form1_ = nullptr;
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

HBRUSH Form1Win32::CorRotulo(HWND rotulo, HDC dc) {
  auto it = porNome_.find("Lbl_retorno");
  if (it != porNome_.end() && it->second == rotulo) {
    SetBkColor(dc, kFundoRetorno);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    return fundoRetorno_;
  }
  it = porNome_.find("Lbl_Banco");
  if (it != porNome_.end() && it->second == rotulo) {
    // System colour 9, an active title bar's text colour (black under Wine and on current
    // Windows); the text takes whichever of black and white reads on it.
    const COLORREF fundo = GetSysColor(COLOR_CAPTIONTEXT);
    SetBkColor(dc, fundo);
    SetTextColor(dc, TextoLegivelSobre(fundo));
    return GetSysColorBrush(COLOR_CAPTIONTEXT);
  }
  return nullptr;
}

// ---- View operations ----

void Form1Win32::DefineCaption(vista::Rotulo rotulo, const std::u16string &texto) {
  HWND h = Hwnd(rotulo == vista::Rotulo::Lbl_retorno ? "Lbl_retorno" : "Lbl_Banco");
  SetWindowTextW(h, W(texto).c_str());
  // A load run holds the thread and handles no message: paint now so the operator sees it.
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void Form1Win32::DefineEnabled(vista::Controle controle, bool habilitado) {
  const char *nome = "Cmd_Enviar";
  switch (controle) {
    case vista::Controle::Opt_Parcial:
      nome = "Opt_Parcial";
      break;
    case vista::Controle::Opt_Total:
      nome = "Opt_Total";
      break;
    case vista::Controle::Cmd_Enviar:
      nome = "Cmd_Enviar";
      break;
    case vista::Controle::Combo_Banco:
      nome = "Combo_Banco";
      break;
  }
  EnableWindow(Hwnd(nome), habilitado ? TRUE : FALSE);
}

bool Form1Win32::LeValue(vista::Opcao opcao) {
  HWND h = Hwnd(opcao == vista::Opcao::Opt_Total ? "Opt_Total" : "Opt_Parcial");
  return SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::u16string Form1Win32::LeTextoBanco() {
  HWND h = Hwnd("Combo_Banco");
  const int n = GetWindowTextLengthW(h);
  std::wstring texto(static_cast<size_t>(n) + 1, L'\0');
  GetWindowTextW(h, texto.data(), n + 1);
  texto.resize(static_cast<size_t>(n));
  return U16(texto);
}

void Form1Win32::AddItemBanco(const std::u16string &texto) {
  // CB_ADDSTRING appends (the list is not sorted) and leaves the edit field as it is.
  const LRESULT r = SendMessageW(Hwnd("Combo_Banco"), CB_ADDSTRING, 0,
                                 reinterpret_cast<LPARAM>(W(texto).c_str()));
  if (r == CB_ERR || r == CB_ERRSPACE)
    throw std::runtime_error("Não foi possível acrescentar o banco à lista.");
}

void Form1Win32::DefineMaxProgresso(float maximo) {
  if (!std::isfinite(maximo) || maximo < 0.0f)
    throw std::out_of_range("Valor inválido para o máximo da barra de progresso: " +
                            Numero(maximo));
  maximo_ = maximo;
  if (valor_ > maximo_) valor_ = maximo_;
  MostraBarra();
}

void Form1Win32::DefineValueProgresso(float valor) {
  if (!std::isfinite(valor) || valor < 0.0f || valor > maximo_)
    throw std::out_of_range("Valor inválido para a barra de progresso: " + Numero(valor) +
                            " (máximo " + Numero(maximo_) + ")");
  valor_ = valor;
  MostraBarra();
}

// The bar keeps the float Max and Value; it shows Value / Max in kPassosBarra steps, so a third
// of Max is a third of the bar. A Max of 0 (an empty layout file) shows an empty bar.
void Form1Win32::MostraBarra() {
  HWND h = Hwnd("ProgressBar1");
  const double fracao = maximo_ > 0.0f ? static_cast<double>(valor_) / maximo_ : 0.0;
  SendMessageW(h, PBM_SETPOS, static_cast<WPARAM>(std::lround(fracao * kPassosBarra)), 0);
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void Form1Win32::MsgBox(const std::u16string &texto, vista::Icone icone,
                        const std::optional<std::u16string> &titulo) {
  const UINT estilo =
      MB_OK | (icone == vista::Icone::Exclamacao ? MB_ICONEXCLAMATION : MB_ICONINFORMATION);
  const std::wstring t = titulo ? W(*titulo) : titulo_;
  MessageBoxW(form1_, W(texto).c_str(), t.c_str(), estilo);
}
