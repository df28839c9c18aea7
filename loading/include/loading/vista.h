// The view operations: the load run's port to the outside, the only way in which the program's
// logic reads or changes what the operator sees. Pure C++; the window carries them out with Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vista {

enum class Rotulo { Lbl_retorno, Lbl_Banco };
enum class Controle { Opt_Parcial, Opt_Total, Cmd_Enviar, Combo_Banco };
enum class Opcao { Opt_Parcial, Opt_Total };

// Message box icons, by their message box style values.
enum class Icone { Exclamacao = 48, Informacao = 64 };

class OperacoesVista {
 public:
  virtual ~OperacoesVista() = default;

  // Caption of Lbl_retorno or Lbl_Banco.
  virtual void DefineCaption(Rotulo rotulo, const std::u16string &texto) = 0;
  virtual void DefineEnabled(Controle controle, bool habilitado) = 0;
  // True when the option is the selected one of its group.
  virtual bool LeValue(Opcao opcao) = 0;
  // Text of Combo_Banco's edit field, unchanged.
  virtual std::u16string LeTextoBanco() = 0;
  // Appends one entry at the end of Combo_Banco's list.
  virtual void AddItemBanco(const std::u16string &texto) = 0;
  // ProgressBar1; its minimum is always 0.
  virtual void DefineMaxProgresso(float maximo) = 0;
  virtual void DefineValueProgresso(float valor) = 0;
  // A modal box with an OK button alone; returns when the operator closes it. Without a title
  // of its own the box bears the application's title.
  virtual void MsgBox(const std::u16string &texto, Icone icone,
                      const std::optional<std::u16string> &titulo = std::nullopt) = 0;
  // Called by the load run after each command it sent, with the line's bank code and what the
  // exchange handed back (> 0 confirmed). A view that only shows what it is told ignores it.
  virtual void ComandoEnviado(const std::u16string &codigo, int16_t resultado) {
    (void)codigo;
    (void)resultado;
  }
};

// Thrown by a view's operation to stop a load run between two commands (never inside one):
// the run's own steps stay as they are, and the file is closed on the way out. Not a
// std::exception, so that nothing that reports failures takes it for one.
struct Interrupcao {
  int sinal;  // the signal that asked for it (SIGINT, SIGTERM)
};

}  // namespace vista
