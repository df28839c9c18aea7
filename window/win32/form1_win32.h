// Form1 carried out with the Win32 API and the common controls: one top-level window built from
// the description of its 26 controls, placed from twips at the window's DPI, and the view
// operations on them. What a click does is Form1's (window/), never this file's.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "loading/vista.h"
#include "window/win32/descricao_win32.h"

// Read by the tests' driver from another process (window properties need no message): the DPI
// the window is laid out at, and the height in pixels of the message font it uses.
inline constexpr wchar_t kPropriedadeDpi[] = L"LeiauteCheque.Dpi";
inline constexpr wchar_t kPropriedadeAlturaFonte[] = L"LeiauteCheque.AlturaFonte";
// A control's identifier is this plus its tab index.
inline constexpr int kIdPrimeiroControle = 1000;
// ProgressBar1's range: the float Max and Value are shown as Value / Max of this many steps.
inline constexpr int kPassosBarra = 1'000'000;

// Twips to pixels at `dpi`: 15 twips a pixel at 96 DPI, rounded to the nearest pixel.
int PixelsDeTwips(int twips, UINT dpi);

// The toolkit's side of Form1: events go out through `eventos`, the view operations come in.
class Form1Win32 : public vista::OperacoesVista {
 public:
  struct Eventos {
    std::function<void()> Form_Load;
    std::function<void()> Form_Unload;
    // A click on the named control (only the controls that have a handler raise it).
    std::function<void(const std::string &controle)> Click;
  };

  Form1Win32(HINSTANCE instancia, std::wstring titulo,
             std::span<const DescricaoControleWin32> controles, Eventos eventos);
  ~Form1Win32() override;
  Form1Win32(const Form1Win32 &) = delete;
  Form1Win32 &operator=(const Form1Win32 &) = delete;

  // The program's life: creates the window and its controls, runs Form_Load before it is
  // shown, shows it with the focus on the first control that can take it, and handles its
  // events until it is closed (Form_Unload). Gives the exit status: 0 when closed, 1 when
  // Form_Load failed (the failure reported in a box first).
  int Executa(int mostra);

  // Runs a handler's body: a failure stops it and is reported in a box owned by the window,
  // which stays. Gives false when the body failed.
  bool ExecutaTratador(const std::function<void()> &corpo);

  // View operations.
  void DefineCaption(vista::Rotulo rotulo, const std::u16string &texto) override;
  void DefineEnabled(vista::Controle controle, bool habilitado) override;
  bool LeValue(vista::Opcao opcao) override;
  std::u16string LeTextoBanco() override;
  void AddItemBanco(const std::u16string &texto) override;
  void DefineMaxProgresso(float maximo) override;
  void DefineValueProgresso(float valor) override;
  void MsgBox(const std::u16string &texto, vista::Icone icone,
              const std::optional<std::u16string> &titulo = std::nullopt) override;

 private:
  struct Controle {
    const DescricaoControleWin32 *descricao;
    HWND hwnd = nullptr;
  };

  static LRESULT CALLBACK ProcForm1(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK ProcMoldura(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                      DWORD_PTR dados);
  LRESULT Trata(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  void CriaJanela(int mostra);
  void CriaControles();
  void Dispoe();  // places, sizes and font at the window's current DPI
  void OrdenaPlanos();
  void MoveFoco(bool paraTras);
  void Comando(WORD id, WORD codigo);
  HBRUSH CorRotulo(HWND rotulo, HDC dc);
  HWND Hwnd(const char *nome) const;
  void MostraBarra();
  void RelataFalha(const std::exception &falha);

  HINSTANCE instancia_;
  std::wstring titulo_;
  std::span<const DescricaoControleWin32> descricao_;
  Eventos eventos_;
  HWND form1_ = nullptr;
  std::vector<Controle> controles_;  // in the description's order
  std::map<std::string, HWND, std::less<>> porNome_;
  std::vector<HWND> ordemTab_;  // the controls that can take the focus, by tab index
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  HFONT fonte_ = nullptr;
  HBRUSH fundoRetorno_ = nullptr;
  HICON icone_ = nullptr;
  HICON iconePequeno_ = nullptr;
  HWND foco_ = nullptr;  // the control that had the focus when the window was deactivated
  float maximo_ = 100.0f;
  float valor_ = 0.0f;
};
