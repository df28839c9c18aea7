// Form1's toolkit carried out with the Win32 API and the common controls: one top-level window
// built from Form1's description (form1::kControles), placed from twips at the window's DPI,
// each click handed to Form1, and Form1's operations on the Win32 controls. What a click does is
// Form1's (window/form1.cpp), never this toolkit's.
#pragma once

#include <windows.h>

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "window/form1.h"
#include "window/toolkit.h"

namespace janela_win32 {

class JanelaWin32 final : public form1::Toolkit {
 public:
  explicit JanelaWin32(HINSTANCE instancia);
  ~JanelaWin32() override;
  JanelaWin32(const JanelaWin32 &) = delete;
  JanelaWin32 &operator=(const JanelaWin32 &) = delete;

  // The program's life: runs Form_Load before the window is shown, shows it (as `mostra`, a
  // SW_ value) with the focus on the first control in tab order that can take it, and handles
  // its messages until it is closed (Form_Unload). Gives the exit status: 0 when closed, 1 when
  // Form_Load failed (the failure reported in a box first).
  int Executa(int mostra);

  void Cria(std::span<const form1::DescricaoControle> controles) override;
  void DefineCaption(form1::Controle controle, const std::u16string &texto) override;
  void DefineDica(form1::Controle controle, const std::u16string &texto) override;
  void DefineEnabled(form1::Controle controle, bool habilitado) override;
  void DefineMaxBarra(float maximo) override;
  void DefineValueBarra(float valor) override;
  bool LeValue(form1::Controle opcao) override;
  std::u16string LeTextoBanco() override;
  void AddItemBanco(const std::u16string &texto) override;
  void MsgBox(const std::u16string &texto, form1::Icone icone,
              const std::u16string &titulo) override;
  void Repinta() override;
  void ExecutaModal(const std::function<void()> &trabalho) override;

 private:
  // janela_win32.cpp: the window procedures.
  static LRESULT CALLBACK ProcForm1(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK ProcMoldura(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                      DWORD_PTR dados);
  LRESULT Trata(UINT msg, WPARAM wp, LPARAM lp);
  void Comando(WORD id, WORD codigo);
  HBRUSH Fundo(HWND controle, HDC dc);
  // criacao.cpp: the window and its controls.
  void CriaJanela();
  void CriaControles();
  void OrdenaPlanos();
  HWND Hwnd(form1::Controle controle) const;
  // The control that `h` is, found by its identifier; none for any other window.
  std::optional<form1::Controle> ControleDe(HWND h) const;
  // disposicao.cpp: places, sizes, font and icons at the window's current DPI.
  void Dispoe();
  // mensagens.cpp: the focus moved by Tab and by the arrow keys; Enter on a button; the
  // operator's input while a load runs.
  void MoveFoco(bool paraTras);
  bool MoveNoGrupo(HWND opcao, bool paraTras);
  bool PressionaComEnter(const MSG &msg);
  bool EntradaNaJanela(const MSG &msg) const;
  // janela_win32.cpp: the tooltip of `rotulo` set, or taken away with an empty text.
  void Dica(HWND rotulo, const std::wstring &texto);
  // barra_progresso.cpp.
  void MostraBarra();

  HINSTANCE instancia_;
  std::span<const form1::DescricaoControle> descricao_;
  HWND form1_ = nullptr;
  std::array<HWND, form1::kControles.size()> controles_{};  // by form1::Controle
  // Each control's row of the description, by form1::Controle.
  std::array<const form1::DescricaoControle *, form1::kControles.size()> linhas_{};
  std::vector<HWND> ordemTab_;   // the controls that can take the focus, by tab index
  std::vector<HBRUSH> pinceis_;  // the described backgrounds, by control (nullptr: none)
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  HFONT fonte_ = nullptr;
  HWND foco_ = nullptr;   // the control that had the focus when the window was deactivated
  HWND dica_ = nullptr;   // the labels' tooltip control, made at its first use
  bool ocupada_ = false;  // ExecutaModal is running
  float maximo_ = 100.0f;
  float valor_ = 0.0f;
  int posicao_ = 0;                     // the bar's position, in kPassosBarra steps
  std::unique_ptr<form1::Form1> form_;  // last: made once the window's members exist
};

// A failure that no handler reported: a box with the error icon, the application's title and
// the failure's text, owned by `dono` (nullptr: none). Reports both a failure of the window's
// own and one that keeps the window from being made.
void MostraFalha(HWND dono, const std::exception &falha);

}  // namespace janela_win32
