// Form1's port: the few things that a window toolkit does for Form1. Form1 (window/form1.h)
// holds the description, the port settings and every handler; a toolkit (Qt in window/qt/,
// Win32 in window/win32/) carries out these operations on its own controls and hands each
// event to Form1. Nothing about what happens on a click lives in a toolkit; nothing about
// pixels, fonts or messages of a toolkit lives in Form1.
//
// The toolkit's side of the contract, beside the operations:
// - Events: it calls Form1::Carrega() once before the window is first shown (and ends the
//   program with status 1 when that gives false), Form1::Click(controle) for a click on any
//   button or option (Form1 knows which have handlers), and Form1::Descarrega() when the window
//   is closed, which always closes it. A disabled control raises no event. Enter, as Space,
//   presses the button that has the focus.
// - Every operation acts at once and raises no event of its own: setting a caption, an enabled
//   state, the bar or adding an entry runs no handler. Called from the work that ExecutaModal
//   runs, an operation is carried out on the window's thread and returns when it is done there.
// - A failure of an operation is thrown as a std::exception with a message in Portuguese.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "window/descricao.h"

namespace form1 {

// A message box's icon, by its message box style value.
enum class Icone {
  Critico = 16,     // a failure that a handler did not catch
  Exclamacao = 48,  // an omission of the operator's
  Informacao = 64,
};

class Toolkit {
 public:
  virtual ~Toolkit() = default;

  // Builds the window (caption kTitulo, client area kLarguraCliente x kAlturaCliente twips,
  // the program's icon, resizable, no maximize button) and every control of `controles`:
  // kind, container, caption, rectangle in twips, stacking front to back, tab order by tab
  // index, enabled state, background. The focus goes to the first control in tab order that
  // can take it. Called once, by Form1's constructor, before any other operation.
  virtual void Cria(std::span<const DescricaoControle> controles) = 0;

  // The caption of a label (Form1 sets Lbl_retorno's and Lbl_Banco's), shown as plain text,
  // blanks kept. It takes away the label's tooltip.
  virtual void DefineCaption(Controle controle, const std::u16string &texto) = 0;
  // A label's tooltip, shown as plain text while the pointer rests on the label: what its
  // caption leaves out. Gone with the next caption.
  virtual void DefineDica(Controle controle, const std::u16string &texto) = 0;
  // A disabled control is shown greyed and raises no event; a combo box keeps its text and list.
  virtual void DefineEnabled(Controle controle, bool habilitado) = 0;

  // ProgressBar1. Form1 hands over only values it has checked: a finite Max of 0 or more, and
  // a Value from 0 to the last Max. How a fraction shows is the toolkit's; a Max of 0 (an empty
  // layout file) shows an empty bar, never a busy one.
  virtual void DefineMaxBarra(float maximo) = 0;
  virtual void DefineValueBarra(float valor) = 0;

  // True when the option (Opt_Parcial, Opt_Total) is the selected one of its group.
  virtual bool LeValue(Controle opcao) = 0;
  // The text of Combo_Banco's edit field, picked or typed, unchanged (it may be empty).
  virtual std::u16string LeTextoBanco() = 0;
  // Appends one entry at the end of Combo_Banco's list; the edit field keeps what it held.
  virtual void AddItemBanco(const std::u16string &texto) = 0;

  // A modal box with an OK button alone, the text and title as plain text, over the window
  // while it is shown (before, on its own); returns when the operator closes it. Form1 always
  // gives the title: its own, or the application's (kTitulo).
  virtual void MsgBox(const std::u16string &texto, Icone icone, const std::u16string &titulo) = 0;

  // Paints now what changed since the last call: Form1 calls this after each caption and bar
  // change, so that a change shows also where no event loop runs.
  virtual void Repinta() = 0;

  // Runs `trabalho` (a load, which may take minutes on a silent printer) off the window's thread
  // and returns when it is over, rethrowing what it threw. Meanwhile the window's own event loop
  // runs: it keeps painting and answering the desktop, and takes no input from the operator, as
  // under a modal box (no click, key or close reaches it; the controls keep their enabled state
  // as Form1 set it). The operations that `trabalho` calls are carried out on the window's
  // thread, modal boxes included. Called on the window's thread, never from inside `trabalho`.
  virtual void ExecutaModal(const std::function<void()> &trabalho) = 0;
};

}  // namespace form1
