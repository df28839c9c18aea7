/*
 * Form1's handlers, reached through Click by the control's name, with Form_Load and Form_Unload
 * called directly. The port and speed options only store numbers in PortaSerial and
 * VelocidadeSerial. Cmd_Abre opens the port with those numbers, and only on success copies them to
 * PortaAberta and VelocidadeAberta and enables the load controls. Cmd_Fecha closes the port and
 * disables those controls again. Cmd_Enviar runs a total or partial load through
 * registro::CargaRegistrada, logged with the last port and speed that opened.
 */
#include "window/win32/tratadores.h"

#include <exception>

#include "loading/leiaute.h"
#include "loading/registro.h"
#include "printer_link/porta.h"

namespace {

// The ten port and speed options: each click stores one constant in one field, nothing else.
struct Escolha {
  const char *opcao;
  int32_t TratadoresForm1::*campo;
  int32_t valor;
};

// Names are unique here, so at most one entry matches, and the loop in Click need not stop early.
const Escolha kEscolhas[] = {
    {"Opt_Com1", &TratadoresForm1::PortaSerial, 1},
    {"Opt_Com2", &TratadoresForm1::PortaSerial, 2},
    {"Opt_Com3", &TratadoresForm1::PortaSerial, 3},
    {"Opt_Com4", &TratadoresForm1::PortaSerial, 4},
    {"Opt_Com5", &TratadoresForm1::PortaSerial, 5},
    {"Opt_Velo_1", &TratadoresForm1::VelocidadeSerial, 9600},
    {"Opt_Velo_2", &TratadoresForm1::VelocidadeSerial, 19200},
    {"Opt_Velo_3", &TratadoresForm1::VelocidadeSerial, 38400},
    {"Opt_Velo_4", &TratadoresForm1::VelocidadeSerial, 57600},
    {"Opt_Velo_5", &TratadoresForm1::VelocidadeSerial, 115200},
};

}  // namespace

void TratadoresForm1::Click(const std::string &controle) {
  if (controle == "Cmd_Abre") return Cmd_Abre_Click();
  if (controle == "Cmd_Fecha") return Cmd_Fecha_Click();
  if (controle == "Cmd_Enviar") return Cmd_Enviar_Click();
  if (controle == "Opt_Parcial") return Opt_Parcial_Click();
  if (controle == "Opt_Total") return Opt_Total_Click();
  // A name that is neither one of the five handlers nor in kEscolhas matches nothing and changes
  // nothing.
  for (const auto &e : kEscolhas)
    if (controle == e.opcao) this->*e.campo = e.valor;
}

void TratadoresForm1::Form_Load() {
  vista_.DefineCaption(vista::Rotulo::Lbl_retorno, u"Porta Fechada");
  for (const auto &codigo : CodigosBanco()) vista_.AddItemBanco(codigo);
  vista_.MsgBox(
      u"Selecione a porta e a velocidade,\r\n Antes de enviar o Comando de alteração do "
      u"Leiaute do CHEQUE!!!",
      vista::Icone::Informacao, u"Leiaute de Cheque");
}

void TratadoresForm1::Form_Unload() {
  // Closing the window must always work, also when the library cannot be loaded: this is the
  // one handler that skips its failures.
  try {
    ecf::FechaPorta();
  } catch (const std::exception &) {
  }
}

void TratadoresForm1::Cmd_Abre_Click() {
  RetornoAbre = ecf::AbrePorta(PortaSerial, VelocidadeSerial);
  // A nonzero return leaves PortaAberta and VelocidadeAberta at the previous successful open, and
  // the load controls keep their current enabled state.
  if (RetornoAbre != 0) {
    vista_.DefineCaption(vista::Rotulo::Lbl_retorno, u"Erro Ao Abrir a Porta");
    return;
  }
  // For example, Opt_Com2 then Opt_Velo_3 then Cmd_Abre stores 2 and 38400. Later option clicks
  // change only PortaSerial and VelocidadeSerial until the next successful open.
  PortaAberta = PortaSerial;
  VelocidadeAberta = VelocidadeSerial;
  vista_.DefineCaption(vista::Rotulo::Lbl_retorno, u"Porta Aberta");
  vista_.DefineEnabled(vista::Controle::Opt_Parcial, true);
  vista_.DefineEnabled(vista::Controle::Opt_Total, true);
  vista_.DefineEnabled(vista::Controle::Cmd_Enviar, true);
}

void TratadoresForm1::Cmd_Fecha_Click() {
  ecf::FechaPorta();
  vista_.DefineCaption(vista::Rotulo::Lbl_retorno, u"Porta Fechada: ");
  vista_.DefineEnabled(vista::Controle::Opt_Parcial, false);
  vista_.DefineEnabled(vista::Controle::Opt_Total, false);
  vista_.DefineEnabled(vista::Controle::Cmd_Enviar, false);
}

void TratadoresForm1::Cmd_Enviar_Click() {
  // The progress bar is reset on every path, including when a message box is shown instead of a
  // load.
  vista_.DefineValueProgresso(0);
  // CargaLeiaute, plus one line in the load log.
  auto carga = [this](const std::u16string &tipo, const std::u16string &banco) {
    registro::Resumo resumo;
    registro::CargaRegistrada(vista_, {tipo, banco, PortaAberta, VelocidadeAberta},
                              registro::OrigemJanela, resumo);
  };
  // Total is checked first, so it wins if both options read as set.
  if (vista_.LeValue(vista::Opcao::Opt_Total)) {
    carga(u"Total", u"");
  } else if (vista_.LeValue(vista::Opcao::Opt_Parcial)) {
    const std::u16string banco = vista_.LeTextoBanco();
    // An empty bank text shows a box and runs no load.
    if (banco.empty())
      vista_.MsgBox(u"Selecione um Banco!!!", vista::Icone::Informacao);
    else
      carga(u"Parcial", banco);
  } else {
    vista_.MsgBox(u"Selecione um Tipo de Carga!!!", vista::Icone::Exclamacao);
  }
}

void TratadoresForm1::Opt_Parcial_Click() {
  vista_.DefineEnabled(vista::Controle::Combo_Banco, true);
  vista_.DefineValueProgresso(0);
}

void TratadoresForm1::Opt_Total_Click() {
  vista_.DefineEnabled(vista::Controle::Combo_Banco, false);
  vista_.DefineValueProgresso(0);
}
