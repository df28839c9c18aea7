// The Win32 window's driver: a Windows console program that starts leiaute-cheque.exe and reads
// and works its window from outside, through Win32 calls only, as an operator would. Every wait
// polls with a time limit. Prints one line per failed check and ends with the number of failures.
//
//   piloto_form1 CASO TABELA PROGRAMA ...
//   disposicao DPI CAPTURA.bmp   the 26 controls, states, focus, Tab, close
//   tratadores REGISTRO          the handlers end to end with the fake
//   sem_leiaute PASTA            no LEIAUTE.TXT in PASTA: reported, status 1
//   sem_escrita CAPTURA.bmp      a library without ECFWriteSerial
//   setas                        arrow keys in the three option groups
//   biblioteca TEXTO CAPTURA.bmp Abre Porta without a usable Quorvel.dll
//   ponta CAPTURA.bmp            stand-in + simulator, a slow load seen
//
// TABELA is the window's table of controls (tests/window/controles.tsv, the Qt window's test's
// too). The program runs in the current folder (which holds LEIAUTE.TXT, or not).
#include <windows.h>

// After windows.h, which they need.
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/utf8_do_sistema.h"

namespace {

using teste::LargoDoSistema;
using teste::Utf8DoSistema;

int falhas = 0;

void Verifica(bool ok, const std::string &oque) {
  if (!ok) {
    ++falhas;
    std::printf("FAIL: %s\n", oque.c_str());
  } else {
    std::printf("ok: %s\n", oque.c_str());
  }
  static_cast<void>(std::fflush(stdout));
}

// How long a message to the program may take: generous, for a machine under load.
constexpr UINT kRespostaMs = 20000;

// Polls `condicao` every 20 ms for at most `ms` milliseconds.
bool Espera(const std::function<bool()> &condicao, int ms = 20000) {
  const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < fim) {
    if (condicao()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condicao();
}

std::wstring Texto(HWND h) {
  wchar_t buf[1024] = {};
  DWORD_PTR n = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buf), SMTO_NORMAL,
                           kRespostaMs, &n))
    return L"<no answer>";
  return std::wstring(buf, n);
}

std::wstring Classe(HWND h) {
  wchar_t buf[256] = {};
  GetClassNameW(h, buf, 256);
  return buf;
}

LRESULT Envia(HWND h, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
  DWORD_PTR r = 0;
  SendMessageTimeoutW(h, msg, wp, lp, SMTO_NORMAL, kRespostaMs, &r);
  return static_cast<LRESULT>(r);
}

// ---- The program ----

PROCESS_INFORMATION processo{};

bool Inicia(const std::wstring &programa) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  std::wstring linha = L"\"" + programa + L"\"";
  if (!CreateProcessW(programa.c_str(), linha.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &processo)) {
    std::printf("FAIL: CreateProcessW %lu\n", GetLastError());
    return false;
  }
  WaitForInputIdle(processo.hProcess, 10000);
  return true;
}

// The program's visible top-level windows of `classe` (nullptr: any) and `titulo`.
HWND JanelaDoPrograma(const wchar_t *classe, const std::wstring &titulo) {
  struct Busca {
    DWORD pid;
    const wchar_t *classe;
    const std::wstring *titulo;
    HWND achada;
  } b{processo.dwProcessId, classe, &titulo, nullptr};
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto *busca = reinterpret_cast<Busca *>(lp);
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        if (pid != busca->pid || !IsWindowVisible(h)) return TRUE;
        if (busca->classe != nullptr && Classe(h) != busca->classe) return TRUE;
        wchar_t t[512] = {};
        GetWindowTextW(h, t, 512);
        if (*busca->titulo != t) return TRUE;
        busca->achada = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&b));
  return b.achada;
}

// The program's first visible top-level window of `classe`, whatever its title.
HWND JanelaDoProgramaQualquerTitulo(const wchar_t *classe) {
  struct Busca {
    DWORD pid;
    const wchar_t *classe;
    HWND achada;
  } b{processo.dwProcessId, classe, nullptr};
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto *busca = reinterpret_cast<Busca *>(lp);
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        if (pid != busca->pid || !IsWindowVisible(h) || Classe(h) != busca->classe) return TRUE;
        busca->achada = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&b));
  return b.achada;
}

DWORD EsperaFim(int ms) {
  if (WaitForSingleObject(processo.hProcess, static_cast<DWORD>(ms)) != WAIT_OBJECT_0) return 9999;
  DWORD status = 9999;
  GetExitCodeProcess(processo.hProcess, &status);
  return status;
}

// ---- The screen ----

// The screen's pixels inside `r` (screen coordinates), row by row, read in one copy.
std::vector<COLORREF> LeTela(const RECT &r) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  std::vector<COLORREF> px;
  if (w <= 0 || h <= 0) return px;
  HDC tela = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(tela);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void *bits = nullptr;
  HBITMAP bmp = CreateDIBSection(tela, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ antigo = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, tela, r.left, r.top, SRCCOPY);
  SelectObject(mem, antigo);
  const auto *p = static_cast<const uint32_t *>(bits);
  for (int i = 0; i < w * h; ++i)
    px.push_back(RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF));
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, tela);
  return px;
}

// Saves the whole screen as a 24-bit BMP.
bool Captura(const std::wstring &caminho) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  HDC tela = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(tela);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void *bits = nullptr;
  HBITMAP bmp = CreateDIBSection(tela, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ antigo = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, tela, 0, 0, SRCCOPY);
  SelectObject(mem, antigo);
  const DWORD linha = static_cast<DWORD>((w * 3 + 3) & ~3);
  BITMAPFILEHEADER fh{0x4D42,
                      static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) +
                                         static_cast<size_t>(linha) * h),
                      0, 0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
  std::ofstream f(caminho.c_str(), std::ios::binary);
  f.write(reinterpret_cast<const char *>(&fh), sizeof fh);
  f.write(reinterpret_cast<const char *>(&bi.bmiHeader), sizeof bi.bmiHeader);
  f.write(static_cast<const char *>(bits), static_cast<std::streamsize>(linha) * h);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, tela);
  return f.good();
}

// The icon that a message box shows, by its colour: information is blue, exclamation yellow,
// an error red.
std::string CorDoIcone(HWND caixa) {
  // The icon's static control: 0x14 on Windows, 0x440 in Wine's message box.
  HWND icone = GetDlgItem(caixa, 0x14);
  if (icone == nullptr) icone = GetDlgItem(caixa, 0x440);
  if (icone == nullptr) return "none";
  RECT r;
  GetWindowRect(icone, &r);
  int azul = 0, amarelo = 0, vermelho = 0;
  for (const COLORREF c : LeTela(r)) {
    const int R = GetRValue(c), G = GetGValue(c), B = GetBValue(c);
    if (B > R + 60 && B > G + 20) ++azul;
    if (R > 180 && G > 150 && B < 100) ++amarelo;
    if (R > 150 && G < 90 && B < 90) ++vermelho;
  }
  if (azul > amarelo && azul > vermelho && azul > 20) return "information";
  if (amarelo > azul && amarelo > vermelho && amarelo > 20) return "exclamation";
  if (vermelho > azul && vermelho > amarelo && vermelho > 20) return "error";
  return "unknown";
}

// Waits for the program's message box, checks it, closes it with its OK button. Gives false when
// no box came.
bool Caixa(HWND dono, const std::wstring &titulo, const std::wstring &texto,
           const std::string &icone, const std::string &oque) {
  HWND caixa = nullptr;
  const bool veio =
      Espera([&] { return (caixa = JanelaDoPrograma(L"#32770", titulo)) != nullptr; });
  Verifica(veio, oque + ": a box titled \"" + Utf8DoSistema(titulo) + "\"");
  if (!veio) return false;
  HWND estatico = GetDlgItem(caixa, 0xFFFF);
  std::wstring mostrado = estatico != nullptr ? Texto(estatico) : L"";
  Verifica(mostrado == texto, oque + ": text \"" + Utf8DoSistema(mostrado) + "\"");
  // Before Form1 is shown (the reminder, a failed Form_Load) the box is owned by the hidden
  // window all the same.
  HWND donoVisto = GetWindow(caixa, GW_OWNER);
  Verifica(dono != nullptr ? donoVisto == dono : Classe(donoVisto) == L"LeiauteCheque.Form1",
           oque + ": owned by Form1");
  HWND ok = GetDlgItem(caixa, IDOK);
  int botoes = 0;
  EnumChildWindows(
      caixa,
      [](HWND h, LPARAM lp) -> BOOL {
        if (Classe(h) == L"Button" && IsWindowVisible(h)) ++*reinterpret_cast<int *>(lp);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&botoes));
  Verifica(ok != nullptr && botoes == 1, oque + ": OK alone");
  std::string cor;
  Espera([&] { return (cor = CorDoIcone(caixa)) == icone; }, 10000);
  Verifica(cor == icone, oque + ": " + icone + " icon (seen: " + cor + ")");
  PostMessageW(ok, BM_CLICK, 0, 0);
  Verifica(Espera([&] { return !IsWindow(caixa); }), oque + ": closed by OK");
  // A load's closing box: the load's thread finishes after it (the load log), and until then
  // the window takes no input. The window says when it is over (window/win32/piloto.cpp).
  Verifica(
      Espera([&] { return dono == nullptr || GetPropW(dono, L"LeiauteCheque.Carga") == nullptr; }),
      oque + ": the window takes input again");
  return true;
}

// ---- Form1 ----

enum Tipo { Botao, Moldura, Opcao, Combo, Barra, Rotulo };

struct Esperado {
  std::string nome;
  Tipo tipo;
  std::string container;  // a frame's name, or Form1
  std::wstring caption;
  int left, top, width, height;
  int tab;
  bool enabled;
};

// The window's controls as the operator must find them, read from the table of controls:
// container by container, front to back, each at its place in the window's description.
std::vector<Esperado> esperados;

bool LeTabela(const std::wstring &caminho) {
  const std::map<std::string, Tipo> tipos = {{"Botao", Botao}, {"Moldura", Moldura},
                                             {"Opcao", Opcao}, {"Combo", Combo},
                                             {"Barra", Barra}, {"Rotulo", Rotulo}};
  std::ifstream f(caminho.c_str(), std::ios::binary);
  for (std::string linha; std::getline(f, linha);) {
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    if (linha.empty() || linha[0] == '#') continue;
    std::vector<std::string> c;
    std::istringstream campos(linha);
    for (std::string campo; std::getline(campos, campo, '\t');)
      c.push_back(campo == "-" ? "" : campo);
    if (c.size() < 10 || tipos.count(c[1]) == 0) {
      Verifica(false, "a line of the table of controls: " + linha);
      return false;
    }
    esperados.push_back({c[0], tipos.at(c[1]), c[2], LargoDoSistema(c[3]), std::stoi(c[4]),
                         std::stoi(c[5]), std::stoi(c[6]), std::stoi(c[7]), std::stoi(c[8]),
                         c[9] == "1"});
  }
  Verifica(esperados.size() == 26,
           "the table of controls holds 26 (" + std::to_string(esperados.size()) + ")");
  return esperados.size() == 26;
}

// A control's identifier: this plus its place in the window's description, which is its row's
// place in the table.
constexpr int kIdPrimeiro = 2000;
const wchar_t kTitulo[] = L"Alteração dos Leiautes de Cheque";

HWND form1 = nullptr;
std::map<std::string, HWND> hwnd;

int Px(int twips, int dpi) {
  return static_cast<int>(std::lround(static_cast<double>(twips) * dpi / 1440.0));
}

bool AchaControles() {
  hwnd.clear();
  std::map<int, HWND> porId;
  EnumChildWindows(
      form1,
      [](HWND h, LPARAM lp) -> BOOL {
        // The combo box's edit field and list bear identifiers of their own.
        if (Classe(GetParent(h)) != L"ComboBox")
          (*reinterpret_cast<std::map<int, HWND> *>(lp))[GetDlgCtrlID(h)] = h;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&porId));
  bool todos = true;
  for (size_t i = 0; i < esperados.size(); ++i) {
    const auto &e = esperados[i];
    auto it = porId.find(kIdPrimeiro + static_cast<int>(i));
    if (it == porId.end()) {
      todos = false;
      continue;
    }
    hwnd[e.nome] = it->second;
  }
  return todos;
}

HWND Foco() {
  GUITHREADINFO gti{};
  gti.cbSize = sizeof gti;
  GetGUIThreadInfo(GetWindowThreadProcessId(form1, nullptr), &gti);
  HWND f = gti.hwndFocus;
  // The combo box's edit field holds the focus for the combo box.
  if (f != nullptr && GetParent(f) == hwnd["Combo_Banco"]) f = GetParent(f);
  return f;
}

std::string NomeDe(HWND h) {
  for (const auto &[nome, x] : hwnd)
    if (x == h) return nome;
  return h == nullptr ? "(none)" : "(other)";
}

bool Marcada(const char *nome) {
  return Envia(hwnd[nome], BM_GETCHECK) == BST_CHECKED;
}

void Clica(const char *nome) {
  PostMessageW(hwnd[nome], BM_CLICK, 0, 0);
}

// Presses a key through SendInput, as a keyboard would (with Shift held when asked), and waits
// until the window's thread has taken it.
void Tecla(WORD vk, bool shift = false) {
  std::vector<INPUT> in;
  auto tecla = [&](WORD k, bool solta) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = k;
    i.ki.dwFlags = solta ? KEYEVENTF_KEYUP : 0;
    in.push_back(i);
  };
  if (shift) tecla(VK_SHIFT, false);
  tecla(vk, false);
  tecla(vk, true);
  if (shift) tecla(VK_SHIFT, true);
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
  // An answered message after the input means that the input before it was handled.
  Envia(form1, WM_NULL);
}

bool EsperaForm1() {
  return Espera(
      [] { return (form1 = JanelaDoPrograma(L"LeiauteCheque.Form1", kTitulo)) != nullptr; });
}

// Form_Load's reminder, then Form1 shown.
bool Abertura() {
  if (!Caixa(nullptr, L"Leiaute de Cheque",
             L"Selecione a porta e a velocidade,\r\n Antes de enviar o Comando de alteração do "
             L"Leiaute do CHEQUE!!!",
             "information", "reminder"))
    return false;
  const bool veio = EsperaForm1();
  Verifica(veio, "Form1 shown after the reminder");
  if (!veio) return false;
  Verifica(AchaControles(), "26 controls found by their identifiers");
  return true;
}

// The bar's filled share as the screen shows it (a smooth bar filled with the highlight colour),
// read along its middle row.
double FracaoVistaDaBarra() {
  HWND barra = hwnd["ProgressBar1"];
  RECT r;
  GetClientRect(barra, &r);
  MapWindowPoints(barra, nullptr, reinterpret_cast<POINT *>(&r), 2);
  const int borda = 2;
  const RECT linha{r.left + borda, (r.top + r.bottom) / 2, r.right - borda,
                   (r.top + r.bottom) / 2 + 1};
  const COLORREF cheia = GetSysColor(COLOR_HIGHLIGHT);
  int preenchidos = 0;
  for (const COLORREF c : LeTela(linha))
    if (c == cheia) ++preenchidos;
  return static_cast<double>(preenchidos) / (r.right - r.left - 2 * borda);
}

// A screenshot's path beside `captura`, its name followed by `sufixo`: tela.bmp, tela-meio.bmp.
std::wstring Irma(const std::wstring &captura, const std::wstring &sufixo) {
  const auto ponto = captura.rfind(L'.');
  return ponto == std::wstring::npos ? captura + sufixo
                                     : captura.substr(0, ponto) + sufixo + captura.substr(ponto);
}

// The program's visible tooltip, if any.
HWND DicaVisivel() {
  return JanelaDoProgramaQualquerTitulo(L"tooltips_class32");
}

// ---- The cases ----

void Disposicao(int dpi, const std::wstring &captura) {
  if (!Abertura()) return;
  Verifica(reinterpret_cast<INT_PTR>(GetPropW(form1, L"LeiauteCheque.Dpi")) == dpi,
           "laid out at " + std::to_string(dpi) + " DPI");
  NONCLIENTMETRICSW m{};
  m.cbSize = sizeof m;
  SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0, static_cast<UINT>(dpi));
  const auto altura = reinterpret_cast<INT_PTR>(GetPropW(form1, L"LeiauteCheque.AlturaFonte"));
  Verifica(altura == std::abs(m.lfMessageFont.lfHeight) && altura > 0,
           "the message font at this DPI (" + std::to_string(altura) + " px)");

  RECT c;
  GetClientRect(form1, &c);
  Verifica(c.right == Px(7770, dpi) && c.bottom == Px(4335, dpi),
           "client area " + std::to_string(c.right) + "x" + std::to_string(c.bottom));
  const LONG estilo = GetWindowLongW(form1, GWL_STYLE);
  Verifica((estilo & WS_THICKFRAME) && (estilo & WS_MINIMIZEBOX) && (estilo & WS_SYSMENU) &&
               !(estilo & WS_MAXIMIZEBOX),
           "resizable border, minimize and close, no maximize");
  wchar_t arquivo[MAX_PATH] = {};
  DWORD tamanho = MAX_PATH;
  QueryFullProcessImageNameW(processo.hProcess, 0, arquivo, &tamanho);
  Verifica(ExtractIconExW(arquivo, -1, nullptr, nullptr, 0) >= 1,
           "the program file carries its icon as a resource");

  for (const auto &e : esperados) {
    HWND h = hwnd[e.nome];
    if (h == nullptr) {
      Verifica(false, e.nome + " exists");
      continue;
    }
    const std::string n = e.nome;
    HWND pai = e.container == "Form1" ? form1 : hwnd[e.container];
    Verifica(GetParent(h) == pai, n + ": its container");
    const std::wstring classe = Classe(h);
    const LONG s = GetWindowLongW(h, GWL_STYLE);
    switch (e.tipo) {
      case Botao:
        Verifica(classe == L"Button" && (s & BS_TYPEMASK) == BS_PUSHBUTTON, n + ": push button");
        break;
      case Moldura:
        Verifica(classe == L"Button" && (s & BS_TYPEMASK) == BS_GROUPBOX, n + ": group box");
        break;
      case Opcao:
        Verifica(classe == L"Button" && (s & BS_TYPEMASK) == BS_AUTORADIOBUTTON,
                 n + ": option button");
        break;
      case Combo:
        Verifica(classe == L"ComboBox" && (s & 3) == CBS_DROPDOWN && !(s & CBS_SORT),
                 n + ": editable drop-down combo box, unsorted");
        break;
      case Barra:
        Verifica(classe == L"msctls_progress32", n + ": msctls_progress32");
        break;
      case Rotulo:
        Verifica(classe == L"Static" && (s & SS_NOPREFIX), n + ": label without access keys");
        break;
    }
    if (e.tipo != Combo && e.tipo != Barra && e.nome != "Lbl_retorno") {
      const std::wstring t = Texto(h);
      Verifica(t == e.caption, n + ": caption \"" + Utf8DoSistema(t) + "\"");
    }
    RECT r;
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, pai, reinterpret_cast<POINT *>(&r), 2);
    const RECT esperado{Px(e.left, dpi), Px(e.top, dpi), Px(e.left, dpi) + Px(e.width, dpi),
                        Px(e.top, dpi) + Px(e.height, dpi)};
    char buf[160];
    static_cast<void>(std::snprintf(
        buf, sizeof buf, ": rectangle %ld,%ld %ldx%ld (expected %ld,%ld %ldx%ld)", r.left, r.top,
        r.right - r.left, r.bottom - r.top, esperado.left, esperado.top,
        esperado.right - esperado.left, esperado.bottom - esperado.top));
    // A drop-down combo box is as high as its edit field, which the control keeps as high as
    // its font needs: Wine's takes 34 pixels at 144 DPI for the table's 31.5.
    const bool certo = e.tipo == Combo
                           ? r.left == esperado.left && r.top == esperado.top &&
                                 r.right == esperado.right && r.bottom >= esperado.bottom &&
                                 r.bottom <= esperado.bottom + 2
                           : EqualRect(&r, &esperado) != FALSE;
    Verifica(certo, n + buf);
    Verifica((IsWindowEnabled(h) != FALSE) == e.enabled,
             n + (e.enabled ? ": enabled" : ": disabled") + " at start");
    if (e.tipo == Opcao) Verifica(!Marcada(e.nome.c_str()), n + ": not selected at start");
  }

  // Drawing order: siblings front to back as listed (Cmd_Fecha over Frame1, Combo_Banco over
  // Opt_Parcial), each clipped by those in front of it.
  std::map<HWND, std::vector<std::string>> esperadaPorPai, vistaPorPai;
  for (const auto &e : esperados) esperadaPorPai[GetParent(hwnd[e.nome])].push_back(e.nome);
  for (auto &[pai, nomes] : esperadaPorPai) {
    for (HWND h = GetWindow(pai, GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT))
      if (NomeDe(h)[0] != '(') vistaPorPai[pai].push_back(NomeDe(h));
    Verifica(vistaPorPai[pai] == nomes,
             "front-to-back order inside " + (pai == form1 ? std::string("Form1") : NomeDe(pai)));
  }
  Verifica(WindowFromPoint([] {
             RECT r;
             GetWindowRect(hwnd["Cmd_Fecha"], &r);
             return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
           }()) == hwnd["Cmd_Fecha"],
           "Cmd_Fecha is in front of Frame1 on the screen");

  Verifica(Texto(hwnd["Lbl_retorno"]) == L"Porta Fechada", "Lbl_retorno: \"Porta Fechada\"");
  Verifica(Texto(hwnd["Lbl_Banco"]).empty(), "Lbl_Banco empty");
  Verifica(Envia(hwnd["ProgressBar1"], PBM_GETPOS) == 0, "the bar at 0");
  Verifica(Texto(hwnd["Combo_Banco"]).empty(), "Combo_Banco's text empty");
  std::vector<std::wstring> lista;
  const auto itens = Envia(hwnd["Combo_Banco"], CB_GETCOUNT);
  for (LRESULT i = 0; i < itens; ++i) {
    wchar_t b[256] = {};
    Envia(hwnd["Combo_Banco"], CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b));
    lista.push_back(b);
  }
  Verifica(lista == std::vector<std::wstring>{L"001", L"002", L"001", L"", L"ABC"},
           "Combo_Banco lists the file's bank codes in file order, repeats and blanks kept");
  Verifica(Foco() == hwnd["Cmd_Abre"],
           "focus on Abre Porta when first shown (" + NomeDe(Foco()) + ")");

  if (!captura.empty()) Verifica(Captura(captura), "screenshot saved");

  // Tab by tab index, passing over the disabled controls of "Alterar Leiaute", and round.
  SetForegroundWindow(form1);
  Espera([] { return GetForegroundWindow() == form1; }, 10000);
  // The enabled buttons, options and combo box by the table's tab index, from the one after
  // Abre Porta round to it: Com 1 to 5, 9600 to 115200, Fecha Porta, Abre Porta.
  std::vector<const Esperado *> porTab;
  for (const auto &e : esperados)
    if (e.enabled && (e.tipo == Botao || e.tipo == Opcao || e.tipo == Combo)) porTab.push_back(&e);
  std::sort(porTab.begin(), porTab.end(), [](auto *a, auto *b) { return a->tab < b->tab; });
  std::vector<std::string> tab;
  for (const auto *e : porTab) tab.push_back(e->nome);
  const auto abre = std::find(tab.begin(), tab.end(), "Cmd_Abre");
  Verifica(abre != tab.end() && tab.size() == 12, "12 controls to Tab through, Abre Porta one");
  if (abre != tab.end()) std::rotate(tab.begin(), abre + 1, tab.end());
  std::string visto;
  bool certo = true;
  for (const auto &proximo : tab) {
    Tecla(VK_TAB);
    Espera([&] { return Foco() == hwnd[proximo]; }, 10000);
    visto += NomeDe(Foco()) + " ";
    certo = certo && Foco() == hwnd[proximo];
  }
  Verifica(certo, "Tab goes by tab index past disabled controls: " + visto);
  Tecla(VK_TAB, true);
  Espera([] { return Foco() == hwnd["Cmd_Fecha"]; }, 10000);
  Verifica(Foco() == hwnd["Cmd_Fecha"],
           "Shift+Tab from Abre Porta goes back to Fecha Porta (" + NomeDe(Foco()) + ")");
  bool nenhuma = true;
  for (const auto &e : esperados)
    if (e.tipo == Opcao) nenhuma = nenhuma && !Marcada(e.nome.c_str());
  Verifica(nenhuma, "passing options with Tab selects none");

  // Resizing moves no control.
  RECT antes, depois;
  GetWindowRect(hwnd["Cmd_Abre"], &antes);
  MapWindowPoints(nullptr, form1, reinterpret_cast<POINT *>(&antes), 2);
  RECT w;
  GetWindowRect(form1, &w);
  SetWindowPos(form1, nullptr, 0, 0, w.right - w.left + 80, w.bottom - w.top + 60,
               SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(hwnd["Cmd_Abre"], &depois);
  MapWindowPoints(nullptr, form1, reinterpret_cast<POINT *>(&depois), 2);
  Verifica(EqualRect(&antes, &depois), "resizing the window moves no control");

  PostMessageW(form1, WM_CLOSE, 0, 0);
  const DWORD status = EsperaFim(10000);
  Verifica(status == 0, "closed, the program ends with status 0 (" + std::to_string(status) + ")");
}

std::string Junta(const std::vector<std::string> &v) {
  std::string j;
  for (const auto &e : v) j += "[" + e + "] ";
  return j;
}

std::vector<std::string> Chamadas(const std::wstring &registro) {
  std::vector<std::string> linhas;
  std::ifstream f(registro.c_str());
  for (std::string l; std::getline(f, l);) linhas.push_back(l);
  return linhas;
}

void Tratadores(const std::wstring &registro) {
  if (!Abertura()) return;
  auto ultima = [&] {
    auto c = Chamadas(registro);
    return c.empty() ? std::string() : c.back();
  };
  auto quantas = [&] { return Chamadas(registro).size(); };

  // Abre Porta before any choice: 0 and 0 passed; the library refuses (first queued result).
  Clica("Cmd_Abre");
  Verifica(Espera([&] { return Texto(hwnd["Lbl_retorno"]) == L"Erro Ao Abrir a Porta"; }),
           "a refused open shows \"Erro Ao Abrir a Porta\"");
  Verifica(ultima() == "ECFOpenSerial\t0,0,10,1,1\t\tserial",
           "open with 0, 0, 10, 1, 1, serial: " + ultima());
  Verifica(!IsWindowEnabled(hwnd["Opt_Total"]) && !IsWindowEnabled(hwnd["Cmd_Enviar"]),
           "a refused open enables nothing");
  // The reason, as the command line gives it, in the label's tooltip: the pointer rests on it.
  SetForegroundWindow(form1);
  Espera([] { return GetForegroundWindow() == form1; }, 10000);
  RECT rotulo;
  GetWindowRect(hwnd["Lbl_retorno"], &rotulo);
  HWND dica = nullptr;
  std::wstring textoDica;
  int passo = 0;
  Espera(
      [&] {
        // The pointer moves over the label, a pixel to and fro: a tooltip shows once it rests.
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        const int x = (rotulo.left + rotulo.right) / 2 + (++passo / 25) % 2;
        const int y = (rotulo.top + rotulo.bottom) / 2;
        in.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        in.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
        SendInput(1, &in, sizeof in);
        dica = DicaVisivel();
        textoDica = dica != nullptr ? Texto(dica) : L"";
        return !textoDica.empty();
      },
      15000);
  HWND controleDica = nullptr;  // the tooltip control, shown or not
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        if (pid == processo.dwProcessId && Classe(h) == L"tooltips_class32")
          *reinterpret_cast<HWND *>(lp) = h;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&controleDica));
  Verifica(textoDica == L"Erro Ao Abrir a Porta: Com 0 a 0 bit/s (ECFOpenSerial devolveu -3)",
           "the label's tooltip gives the reason: \"" + Utf8DoSistema(textoDica) + "\" (" +
               std::to_string(controleDica != nullptr
                                  ? static_cast<long long>(Envia(controleDica, TTM_GETTOOLCOUNT))
                                  : -1LL) +
               " tool)");
  SetCursorPos(0, 0);

  // Three independent option groups.
  Clica("Opt_Com1");
  Clica("Opt_Com3");
  Clica("Opt_Velo_2");
  Espera([] { return Marcada("Opt_Velo_2"); });
  Verifica(Marcada("Opt_Com3") && !Marcada("Opt_Com1") && Marcada("Opt_Velo_2"),
           "Com 3 clears Com 1 and leaves 19200 selected");
  Clica("Cmd_Abre");
  Verifica(Espera([&] { return Texto(hwnd["Lbl_retorno"]) == L"Porta Aberta"; }),
           "an open shows \"Porta Aberta\"");
  Verifica(ultima() == "ECFOpenSerial\t3,19200,10,1,1\t\tserial",
           "open with Com 3 and 19200: " + ultima());
  Verifica(controleDica != nullptr && Envia(controleDica, TTM_GETTOOLCOUNT) == 0,
           "the new caption took the tooltip away");
  Verifica(IsWindowEnabled(hwnd["Opt_Parcial"]) && IsWindowEnabled(hwnd["Opt_Total"]) &&
               IsWindowEnabled(hwnd["Cmd_Enviar"]) && !IsWindowEnabled(hwnd["Combo_Banco"]),
           "after the open: both load options and Enviar enabled, the bank box not");

  Clica("Cmd_Enviar");
  Caixa(form1, kTitulo, L"Selecione um Tipo de Carga!!!", "exclamation", "no load type");

  Clica("Opt_Parcial");
  Verifica(Espera([] { return IsWindowEnabled(hwnd["Combo_Banco"]) != FALSE; }),
           "Carga Parcial enables the bank box");
  Verifica(Marcada("Opt_Com3") && Marcada("Opt_Velo_2"),
           "a load option leaves port and speed selected");
  Clica("Cmd_Enviar");
  Caixa(form1, kTitulo, L"Selecione um Banco!!!", "information", "empty bank");

  // A partial load: a bank typed with more than three characters.
  Envia(hwnd["Combo_Banco"], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"002 & cia"));
  const auto antes = quantas();
  Clica("Cmd_Enviar");
  HWND caixa = nullptr;
  Espera([&] { return (caixa = JanelaDoPrograma(L"#32770", kTitulo)) != nullptr; });
  Verifica(Texto(hwnd["Lbl_Banco"]) == L"Alteração do Banco: 002 & cia",
           "Lbl_Banco shows the whole bank text, '&' as typed: " +
               Utf8DoSistema(Texto(hwnd["Lbl_Banco"])));
  Verifica(
      Envia(hwnd["ProgressBar1"], PBM_GETPOS) == Envia(hwnd["ProgressBar1"], PBM_GETRANGE, FALSE),
      "the bar full after a partial load");
  Caixa(form1, kTitulo, L"Alteração Concluída !!!", "information", "partial load done");
  auto c = Chamadas(registro);
  std::vector<std::string> escritas;
  for (size_t i = antes; i < c.size(); ++i)
    if (c[i].rfind("ECFWriteSerial", 0) == 0) escritas.push_back(c[i].substr(0, c[i].rfind('\t')));
  Verifica(escritas == std::vector<std::string>{"ECFWriteSerial\t11\t*38|002 BBB"},
           "the partial load wrote the first 002 line alone: " + Junta(escritas));

  // A total load: every line, in file order.
  Clica("Opt_Total");
  Verifica(Espera([] { return !IsWindowEnabled(hwnd["Combo_Banco"]); }),
           "Carga Total disables the bank box");
  Verifica(Envia(hwnd["ProgressBar1"], PBM_GETPOS) == 0, "Carga Total sets the bar to 0");
  Verifica(Texto(hwnd["Combo_Banco"]) == L"002 & cia", "the bank box keeps its text");
  const auto antesTotal = quantas();
  Clica("Cmd_Enviar");
  Caixa(form1, kTitulo, L"Alteração Concluída !!!", "information", "total load done");
  Verifica(Texto(hwnd["Lbl_Banco"]) == L"Alteração do Banco: ABC",
           "Lbl_Banco shows the last line's code");
  c = Chamadas(registro);
  escritas.clear();
  for (size_t i = antesTotal; i < c.size(); ++i)
    if (c[i].rfind("ECFWriteSerial", 0) == 0) escritas.push_back(c[i].substr(0, c[i].rfind('\t')));
  Verifica(escritas == std::vector<std::string>{"ECFWriteSerial\t11\t*38|001 AAA",
                                                "ECFWriteSerial\t11\t*38|002 BBB",
                                                "ECFWriteSerial\t11\t*38|001 CCC",
                                                "ECFWriteSerial\t4\t*38|",
                                                "ECFWriteSerial\t11\t*38|ABC DDD"},
           "the total load wrote every line in order, the blank one too: " + Junta(escritas));

  // A failure inside a handler is reported and the window stays.
  DeleteFileW(L"LEIAUTE.TXT");
  Clica("Cmd_Enviar");
  HWND erro = nullptr;
  Espera([&] { return (erro = JanelaDoPrograma(L"#32770", kTitulo)) != nullptr; });
  const std::wstring textoErro = erro ? Texto(GetDlgItem(erro, 0xFFFF)) : L"";
  Verifica(textoErro.find(L"LEIAUTE.TXT") != std::wstring::npos,
           "a missing file is reported: " + Utf8DoSistema(textoErro));
  // The icon is read off the screen: wait until the box has been painted.
  Verifica(erro != nullptr && Espera([&] { return CorDoIcone(erro) == "error"; }, 10000),
           "with the error icon");
  if (erro) PostMessageW(GetDlgItem(erro, IDOK), BM_CLICK, 0, 0);
  Verifica(Espera([&] { return erro == nullptr || !IsWindow(erro); }) && IsWindow(form1),
           "the window stays after the failure");

  Clica("Cmd_Fecha");
  Verifica(Espera([&] { return Texto(hwnd["Lbl_retorno"]) == L"Porta Fechada: "; }),
           "a close shows \"Porta Fechada: \"");
  Verifica(ultima() == "ECFCloseSerial\t\t\t", "the close calls ECFCloseSerial: " + ultima());
  Verifica(!IsWindowEnabled(hwnd["Opt_Parcial"]) && !IsWindowEnabled(hwnd["Opt_Total"]) &&
               !IsWindowEnabled(hwnd["Cmd_Enviar"]),
           "after the close the load options and Enviar are disabled");
  Verifica(Marcada("Opt_Total"), "the load type stays selected");

  const auto antesFim = quantas();
  PostMessageW(form1, WM_CLOSE, 0, 0);
  const DWORD status = EsperaFim(10000);
  Verifica(status == 0, "closed, status 0 (" + std::to_string(status) + ")");
  Verifica(quantas() == antesFim + 1 && ultima() == "ECFCloseSerial\t\t\t",
           "Form_Unload closes the link");
}

// Arrow keys on an option go through its frame's options in the order seen on the screen,
// wrapping, and select as they go (the selection's Click runs: Carga Total disables the bank box).
void Setas() {
  if (!Abertura()) return;
  SetForegroundWindow(form1);
  Espera([] { return GetForegroundWindow() == form1; }, 10000);
  struct Passo {
    WORD tecla;
    const char *depois;
  };
  auto percorre = [](const char *inicio, const std::vector<const char *> &grupo,
                     const std::vector<Passo> &passos, const std::string &oque) {
    Clica(inicio);
    Espera([&] { return Foco() == hwnd[inicio] && Marcada(inicio); }, 10000);
    std::string visto = std::string(inicio) + " ";
    bool certo = Foco() == hwnd[inicio];
    for (const auto &p : passos) {
      Tecla(p.tecla);
      Espera([&] { return Foco() == hwnd[p.depois] && Marcada(p.depois); }, 10000);
      visto += NomeDe(Foco()) + " ";
      certo = certo && Foco() == hwnd[p.depois];
      int marcadas = 0;
      for (const char *o : grupo) marcadas += Marcada(o) ? 1 : 0;
      certo = certo && Marcada(p.depois) && marcadas == 1;
    }
    Verifica(certo, oque + ": " + visto);
  };
  const std::vector<const char *> portas = {"Opt_Com1", "Opt_Com2", "Opt_Com3", "Opt_Com4",
                                            "Opt_Com5"};
  percorre("Opt_Com1", portas,
           {{VK_RIGHT, "Opt_Com2"},
            {VK_RIGHT, "Opt_Com3"},
            {VK_DOWN, "Opt_Com4"},
            {VK_RIGHT, "Opt_Com5"},
            {VK_RIGHT, "Opt_Com1"},
            {VK_LEFT, "Opt_Com5"},
            {VK_UP, "Opt_Com4"}},
           "ports: Right/Down to the next on the right, Left/Up back, wrapping");
  const std::vector<const char *> velocidades = {"Opt_Velo_1", "Opt_Velo_2", "Opt_Velo_3",
                                                 "Opt_Velo_4", "Opt_Velo_5"};
  percorre("Opt_Velo_1", velocidades,
           {{VK_LEFT, "Opt_Velo_5"},
            {VK_UP, "Opt_Velo_4"},
            {VK_RIGHT, "Opt_Velo_5"},
            {VK_DOWN, "Opt_Velo_1"},
            {VK_RIGHT, "Opt_Velo_2"}},
           "speeds: Left from 9600 wraps to 115200, Right goes up");
  Verifica(Marcada("Opt_Com4") && Marcada("Opt_Velo_2"),
           "each group keeps its own selection (Com 4, 19200)");

  Clica("Cmd_Abre");
  Verifica(Espera([&] { return Texto(hwnd["Lbl_retorno"]) == L"Porta Aberta"; }),
           "the port opens with the choices made by arrows");
  const std::vector<const char *> cargas = {"Opt_Parcial", "Opt_Total"};
  percorre("Opt_Parcial", cargas,
           {{VK_DOWN, "Opt_Total"}, {VK_RIGHT, "Opt_Parcial"}, {VK_UP, "Opt_Total"}},
           "load types: Carga Parcial then Carga Total, wrapping");
  Verifica(Espera([] { return !IsWindowEnabled(hwnd["Combo_Banco"]); }),
           "Carga Total selected by an arrow runs its Click (the bank box disabled)");
  Tecla(VK_LEFT);
  Verifica(Espera([] { return IsWindowEnabled(hwnd["Combo_Banco"]) != FALSE; }) &&
               Marcada("Opt_Parcial"),
           "Carga Parcial selected by an arrow enables the bank box");

  PostMessageW(form1, WM_CLOSE, 0, 0);
  const DWORD status = EsperaFim(10000);
  Verifica(status == 0, "closed, status 0 (" + std::to_string(status) + ")");
}

// Abre Porta when the Quorvel.dll beside the program is missing or not a library: the failure is
// reported in a box whose text holds `esperado` (where the library goes, what the file is).
void BibliotecaErrada(const std::wstring &esperado, const std::wstring &captura) {
  if (!Abertura()) return;
  Clica("Opt_Com1");
  Clica("Opt_Velo_1");
  Clica("Cmd_Abre");
  HWND caixa = nullptr;
  Espera([&] { return (caixa = JanelaDoPrograma(L"#32770", kTitulo)) != nullptr; });
  Verifica(caixa != nullptr, "the failed open is reported in a box");
  if (caixa != nullptr) {
    const std::wstring texto = Texto(GetDlgItem(caixa, 0xFFFF));
    Verifica(texto.find(esperado) != std::wstring::npos,
             "the box says \"" + Utf8DoSistema(esperado) + "\": " + Utf8DoSistema(texto));
    Verifica(texto.find(L"%1") == std::wstring::npos, "no raw %1 in the system's text");
    std::string cor;
    Espera([&] { return (cor = CorDoIcone(caixa)) == "error"; }, 10000);
    Verifica(cor == "error", "with the error icon (" + cor + ")");
    if (!captura.empty()) Verifica(Captura(captura), "screenshot of the box saved");
    PostMessageW(GetDlgItem(caixa, IDOK), BM_CLICK, 0, 0);
    Verifica(Espera([&] { return !IsWindow(caixa); }) && IsWindow(form1),
             "the window stays after the box");
  }
  PostMessageW(form1, WM_CLOSE, 0, 0);
  const DWORD status = EsperaFim(10000);
  Verifica(status == 0, "closed, status 0 (" + std::to_string(status) + ")");
}

// A load through a library without ECFWriteSerial: nothing is written, and the window says so in
// an error box with the cause, not as commands the printer did not confirm.
void SemEscrita(const std::wstring &captura) {
  if (!Abertura()) return;
  Clica("Opt_Com1");
  Clica("Opt_Velo_1");
  Clica("Cmd_Abre");
  Verifica(Espera([&] { return Texto(hwnd["Lbl_retorno"]) == L"Porta Aberta"; }),
           "the library without ECFWriteSerial opens the port");
  Clica("Opt_Total");
  Espera([] { return !IsWindowEnabled(hwnd["Combo_Banco"]); });
  Clica("Cmd_Enviar");
  HWND caixa = nullptr;
  Espera([&] { return (caixa = JanelaDoPrograma(L"#32770", kTitulo)) != nullptr; });
  Verifica(caixa != nullptr, "the load's end is reported in a box");
  if (caixa != nullptr) {
    const std::wstring texto = Texto(GetDlgItem(caixa, 0xFFFF));
    Verifica(texto.find(L"a biblioteca não tem ECFWriteSerial") != std::wstring::npos &&
                 texto.find(L"comandos não enviados") != std::wstring::npos,
             "the box gives the cause and the commands not sent: " + Utf8DoSistema(texto));
    Verifica(texto.find(L"não confirmou") == std::wstring::npos,
             "the box does not blame the printer");
    std::string cor;
    Espera([&] { return (cor = CorDoIcone(caixa)) == "error"; }, 10000);
    Verifica(cor == "error", "with the error icon (" + cor + ")");
    if (!captura.empty()) Verifica(Captura(captura), "screenshot of the box saved");
    PostMessageW(GetDlgItem(caixa, IDOK), BM_CLICK, 0, 0);
    Verifica(Espera([&] { return !IsWindow(caixa); }) && IsWindow(form1),
             "the window stays after the box");
  }
  PostMessageW(form1, WM_CLOSE, 0, 0);
  const DWORD status = EsperaFim(10000);
  Verifica(status == 0, "closed, status 0 (" + std::to_string(status) + ")");
}

void SemLeiaute(const std::wstring &pasta) {
  HWND caixa = nullptr;
  Espera([&] { return (caixa = JanelaDoPrograma(L"#32770", kTitulo)) != nullptr; });
  Verifica(caixa != nullptr, "a missing LEIAUTE.TXT is reported in a box");
  if (caixa != nullptr) {
    const std::wstring texto = Texto(GetDlgItem(caixa, 0xFFFF));
    Verifica(texto == L"Arquivo não encontrado: LEIAUTE.TXT na pasta " + pasta,
             "the box names the file and the folder searched: " + Utf8DoSistema(texto));
    Verifica(Classe(GetWindow(caixa, GW_OWNER)) == L"LeiauteCheque.Form1", "owned by Form1");
    std::string cor;
    Espera([&] { return (cor = CorDoIcone(caixa)) == "error"; }, 10000);
    Verifica(cor == "error", "with the error icon (" + cor + ")");
    PostMessageW(GetDlgItem(caixa, IDOK), BM_CLICK, 0, 0);
  }
  const DWORD status = EsperaFim(10000);
  Verifica(status == 1, "the program ends with status 1 (" + std::to_string(status) + ")");
}

void PontaAPonta(const std::wstring &captura) {
  if (!Abertura()) return;
  Clica("Opt_Com1");
  Clica("Opt_Velo_1");
  Clica("Cmd_Abre");
  const bool aberta = Espera([&] { return Texto(hwnd["Lbl_retorno"]) == L"Porta Aberta"; });
  Verifica(aberta, "the stand-in opens COM1: " + Utf8DoSistema(Texto(hwnd["Lbl_retorno"])));

  // A partial load, started from the keyboard with Space on the focused Enviar (Carga Parcial,
  // Tab to Carga Total, the bank box, Enviar): the bar holds a third of Max while the slow
  // printer works on it.
  SetForegroundWindow(form1);
  Verifica(Espera([] { return GetForegroundWindow() == form1; }, 10000), "Form1 in front");
  Clica("Opt_Parcial");
  Espera([] {
    return IsWindowEnabled(hwnd["Combo_Banco"]) != FALSE && Foco() == hwnd["Opt_Parcial"];
  });
  Envia(hwnd["Combo_Banco"], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"002"));
  for (const char *proximo : {"Opt_Total", "Combo_Banco", "Cmd_Enviar"}) {
    Tecla(VK_TAB);
    Espera([&] { return Foco() == hwnd[proximo]; }, 10000);
  }
  Verifica(Foco() == hwnd["Cmd_Enviar"],
           "Tab three times from Carga Parcial: the focus on Enviar (" + NomeDe(Foco()) + ")");
  Tecla(VK_SPACE);
  double fracao = 0;
  const bool terco =
      Espera([&] { return std::fabs((fracao = FracaoVistaDaBarra()) - 1.0 / 3) < 0.01; }, 8000);
  Verifica(terco,
           "a third of the bar seen during the partial load (" + std::to_string(fracao) + ")");
  Caixa(form1, kTitulo, L"Alteração Concluída !!!", "information", "partial load done");

  // A total load, started with Enter on the focused Enviar (Carga Total, Tab: the bank box is
  // disabled): the bar seen moving, the label following the lines.
  Clica("Opt_Total");
  Espera([] { return !IsWindowEnabled(hwnd["Combo_Banco"]) && Foco() == hwnd["Opt_Total"]; });
  RECT botao;
  GetWindowRect(hwnd["Cmd_Enviar"], &botao);
  const auto semFoco = LeTela(botao);
  Tecla(VK_TAB);
  Verifica(Espera([] { return Foco() == hwnd["Cmd_Enviar"]; }, 10000),
           "Tab from Carga Total: the focus on Enviar (" + NomeDe(Foco()) + ")");
  // The picture once the screen shows the focus on Enviar.
  Espera([&] { return LeTela(botao) != semFoco; }, 5000);
  if (!captura.empty()) Verifica(Captura(Irma(captura, L"-enter")), "screenshot, Enviar focused");
  Tecla(VK_RETURN);
  std::set<int> vistas;
  HWND fim = nullptr;
  auto terminou = [&] { return (fim = JanelaDoPrograma(L"#32770", kTitulo)) != nullptr; };
  // Mid-load (the bar moved, no end message yet): the window answers a message that a hung one
  // would not, as the desktop asks it; the operator's Enter and the window's close are not
  // taken (no second load, the window stays). The order of these events is what is checked;
  // the time the answer took is printed.
  Verifica(Espera([] { return FracaoVistaDaBarra() > 0.0; }, 30000) && !terminou(),
           "the bar moves, the load runs");
  const auto antes = std::chrono::steady_clock::now();
  DWORD_PTR resposta = 0;
  const bool respondeu =
      SendMessageTimeoutW(form1, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kRespostaMs, &resposta) != 0;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - antes)
                      .count();
  const double noMeio = FracaoVistaDaBarra();
  Verifica(respondeu && !terminou() && noMeio < 0.999,
           "mid-load the window answers SendMessageTimeout (SMTO_ABORTIFHUNG) in " +
               std::to_string(ms) + " ms, the load still running (bar at " +
               std::to_string(noMeio) + ")");
  if (!captura.empty()) Verifica(Captura(Irma(captura, L"-meio")), "screenshot mid-load saved");
  Tecla(VK_RETURN);
  PostMessageW(form1, WM_CLOSE, 0, 0);
  Espera(
      [&] {
        const double f = FracaoVistaDaBarra();
        if (f > 0.0 && f < 0.999) vistas.insert(static_cast<int>(std::lround(f * 1000)));
        return terminou();
      },
      30000);
  Verifica(IsWindow(form1) != FALSE, "the close asked for mid-load was not taken");
  Verifica(vistas.size() >= 4,
           "the bar seen moving during the load: " + std::to_string(vistas.size()) + " positions");
  Verifica(fim != nullptr, "the load ended with its box");
  if (!captura.empty()) Verifica(Captura(captura), "screenshot after the load saved");
  // Lbl_Banco on its background, system colour 9 (black here): its text must stand out.
  RECT r;
  GetWindowRect(hwnd["Lbl_Banco"], &r);
  const COLORREF fundo = GetSysColor(COLOR_CAPTIONTEXT);
  auto luz = [](COLORREF c) {
    return 0.2126 * GetRValue(c) + 0.7152 * GetGValue(c) + 0.0722 * GetBValue(c);
  };
  int noFundo = 0, contrastantes = 0;
  const auto pixels = LeTela(r);
  for (const COLORREF c : pixels) {
    if (c == fundo) ++noFundo;
    if (std::fabs(luz(c) - luz(fundo)) >= 128) ++contrastantes;
  }
  Verifica(noFundo * 2 > static_cast<int>(pixels.size()) && contrastantes >= 30,
           "Lbl_Banco's text stands out from its background: " + std::to_string(contrastantes) +
               " contrasting pixels, " + std::to_string(noFundo) + " of " +
               std::to_string(pixels.size()) + " on the background");
  Caixa(form1, kTitulo, L"Alteração Concluída !!!", "information", "total load done");
  // The Enter pressed mid-load started nothing: no box follows (the record, checked by the
  // script, holds one total load).
  Envia(form1, WM_NULL);
  Verifica(JanelaDoPrograma(L"#32770", kTitulo) == nullptr &&
               Texto(hwnd["Lbl_retorno"]) == L"Porta Aberta",
           "nothing taken from the input given mid-load");
  PostMessageW(form1, WM_CLOSE, 0, 0);
  const DWORD status = EsperaFim(10000);
  Verifica(status == 0, "closed, status 0 (" + std::to_string(status) + ")");
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  if (argc < 4) {
    static_cast<void>(std::fprintf(
        stderr,
        "usage: piloto_form1 disposicao|tratadores|sem_leiaute|sem_escrita|setas|biblioteca|ponta "
        "TABELA PROGRAMA ...\n"));
    return 2;
  }
  const std::wstring modo = argv[1];
  if (!LeTabela(argv[2])) return 1;
  --argc;
  ++argv;  // from here as without the table
  if (!Inicia(argv[2])) return 1;
  const auto inicio = std::chrono::steady_clock::now();
  if (modo == L"disposicao" && argc >= 4)
    Disposicao(_wtoi(argv[3]), argc >= 5 ? argv[4] : L"");
  else if (modo == L"tratadores" && argc >= 4)
    Tratadores(argv[3]);
  else if (modo == L"sem_leiaute" && argc >= 4)
    SemLeiaute(argv[3]);
  else if (modo == L"sem_escrita")
    SemEscrita(argc >= 4 ? argv[3] : L"");
  else if (modo == L"setas")
    Setas();
  else if (modo == L"biblioteca" && argc >= 4)
    BibliotecaErrada(argv[3], argc >= 5 ? argv[4] : L"");
  else if (modo == L"ponta")
    PontaAPonta(argc >= 4 ? argv[3] : L"");
  else
    Verifica(false, "known case");
  if (WaitForSingleObject(processo.hProcess, 0) != WAIT_OBJECT_0) {
    Verifica(false, "the program has ended");
    TerminateProcess(processo.hProcess, 99);
  }
  std::printf("%d failure(s) in %lld ms\n", falhas,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - inicio)
                                         .count()));
  return falhas == 0 ? 0 : 1;
}
