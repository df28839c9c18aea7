// Form1: the program's only window. Built from the fixed description of its 26 controls
// (window/descricao.h); it carries out the view operations on them and runs the event handlers
// of its controls.
#pragma once

#include <QHash>
#include <QWidget>
#include <cstdint>

#include "loading/vista.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class BarraProgresso;

class Form1 : public QWidget, public vista::OperacoesVista {
  Q_OBJECT

 public:
  explicit Form1(QWidget *pai = nullptr);

  // Runs Form_Load; call it before the window is first shown. Gives false when it failed (the
  // failure has then been reported and the program is to end with status 1).
  bool Carrega();

  // Port settings, 0 until the operator chooses.
  int32_t PortaSerial = 0;
  int32_t VelocidadeSerial = 0;
  int16_t RetornoAbre = 0;
  // Port and speed of the last open that succeeded: what the load log says a load went to.
  int32_t PortaAberta = 0;
  int32_t VelocidadeAberta = 0;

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

 protected:
  void closeEvent(QCloseEvent *evento) override;

 private:
  void Form_Load();
  void Form_Unload();
  void Cmd_Abre_Click();
  void Cmd_Fecha_Click();
  void Cmd_Enviar_Click();
  void Opt_Parcial_Click();
  void Opt_Total_Click();

  void LigaEventos();
  QWidget *Controle(const char *nome) const;

  QHash<QString, QWidget *> controles_;
  QLabel *Lbl_retorno_ = nullptr;
  QLabel *Lbl_Banco_ = nullptr;
  QRadioButton *Opt_Parcial_ = nullptr;
  QRadioButton *Opt_Total_ = nullptr;
  QPushButton *Cmd_Enviar_ = nullptr;
  QComboBox *Combo_Banco_ = nullptr;
  BarraProgresso *ProgressBar1_ = nullptr;
};
