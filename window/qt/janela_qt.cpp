#include "window/qt/janela_qt.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <stdexcept>
#include <string>

#include "loading/carga.h"
#include "loading/leiaute.h"
#include "loading/registro.h"
#include "printer_link/porta.h"
#include "window/barra_progresso.h"
#include "window/caixa.h"
#include "window/qt/descricao_qt.h"
#include "window/falha.h"
#include "window/icone.h"
#include "window/programa.h"
#include "window/twips.h"

namespace {

// The ten port and speed options: each click stores one constant in one field, nothing else.
struct Escolha {
  const char *opcao;  // its handler is <opcao>_Click
  int32_t Form1::*campo;
  int32_t valor;
};

const Escolha kEscolhas[] = {
    {"Opt_Com1", &Form1::PortaSerial, 1},
    {"Opt_Com2", &Form1::PortaSerial, 2},
    {"Opt_Com3", &Form1::PortaSerial, 3},
    {"Opt_Com4", &Form1::PortaSerial, 4},
    {"Opt_Com5", &Form1::PortaSerial, 5},
    {"Opt_Velo_1", &Form1::VelocidadeSerial, 9600},
    {"Opt_Velo_2", &Form1::VelocidadeSerial, 19200},
    {"Opt_Velo_3", &Form1::VelocidadeSerial, 38400},
    {"Opt_Velo_4", &Form1::VelocidadeSerial, 57600},
    {"Opt_Velo_5", &Form1::VelocidadeSerial, 115200},
};

QString Q(const std::u16string &texto) {
  return QString::fromStdU16String(texto);
}

}  // namespace

Form1::Form1(QWidget *pai)
    : QWidget(pai, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(TituloAplicacao());
  setWindowIcon(IconePrograma());
  // The places and sizes were drawn for a small 8-point font; the larger desktop default
  // clips captions such as "115200" and "Carga Parcial". At 10 pixels every caption fits.
  QFont fonte = font();
  fonte.setPixelSize(10);
  setFont(fonte);
  resize(TwipsParaPixels(kLarguraCliente), TwipsParaPixels(kAlturaCliente));
  controles_ = CriaControles(*this);
  Lbl_retorno_ = static_cast<QLabel *>(Controle("Lbl_retorno"));
  Lbl_Banco_ = static_cast<QLabel *>(Controle("Lbl_Banco"));
  Opt_Parcial_ = static_cast<QRadioButton *>(Controle("Opt_Parcial"));
  Opt_Total_ = static_cast<QRadioButton *>(Controle("Opt_Total"));
  Cmd_Enviar_ = static_cast<QPushButton *>(Controle("Cmd_Enviar"));
  Combo_Banco_ = static_cast<QComboBox *>(Controle("Combo_Banco"));
  ProgressBar1_ = static_cast<BarraProgresso *>(Controle("ProgressBar1"));
  Controle("Cmd_Abre")->setFocus();
  LigaEventos();
}

QWidget *Form1::Controle(const char *nome) const {
  QWidget *w = controles_.value(QString::fromUtf8(nome));
  if (w == nullptr) throw std::logic_error(std::string("Controle desconhecido: ") + nome);
  return w;
}

void Form1::LigaEventos() {
  struct Evento {
    const char *controle;
    void (Form1::*tratador)();
  };
  const Evento eventos[] = {
      {"Cmd_Abre", &Form1::Cmd_Abre_Click},     {"Cmd_Fecha", &Form1::Cmd_Fecha_Click},
      {"Cmd_Enviar", &Form1::Cmd_Enviar_Click}, {"Opt_Parcial", &Form1::Opt_Parcial_Click},
      {"Opt_Total", &Form1::Opt_Total_Click},
  };
  for (const auto &e : eventos) {
    connect(static_cast<QAbstractButton *>(Controle(e.controle)), &QAbstractButton::clicked, this,
            [this, tratador = e.tratador] { ExecutaTratador(this, [&] { (this->*tratador)(); }); });
  }
  for (const auto &e : kEscolhas) {
    connect(static_cast<QAbstractButton *>(Controle(e.opcao)), &QAbstractButton::clicked, this,
            [this, &e] { ExecutaTratador(this, [&] { this->*e.campo = e.valor; }); });
  }
}

bool Form1::Carrega() {
  return ExecutaTratador(this, [this] { Form_Load(); });
}

// ---- Event handlers ----

void Form1::Form_Load() {
  DefineCaption(vista::Rotulo::Lbl_retorno, u"Porta Fechada");
  for (const auto &codigo : CodigosBanco()) AddItemBanco(codigo);
  MsgBox(
      u"Selecione a porta e a velocidade,\r\n Antes de enviar o Comando de alteração do "
      u"Leiaute do CHEQUE!!!",
      vista::Icone::Informacao, u"Leiaute de Cheque");
}

void Form1::Form_Unload() {
  // Closing the window must always work, also when the library cannot be loaded: this is the
  // one handler that skips its failures.
  try {
    ecf::FechaPorta();
  } catch (const std::exception &) {
  }
}

void Form1::Cmd_Abre_Click() {
  RetornoAbre = ecf::AbrePorta(PortaSerial, VelocidadeSerial);
  if (RetornoAbre != 0) {
    DefineCaption(vista::Rotulo::Lbl_retorno, u"Erro Ao Abrir a Porta");
    return;
  }
  PortaAberta = PortaSerial;
  VelocidadeAberta = VelocidadeSerial;
  DefineCaption(vista::Rotulo::Lbl_retorno, u"Porta Aberta");
  DefineEnabled(vista::Controle::Opt_Parcial, true);
  DefineEnabled(vista::Controle::Opt_Total, true);
  DefineEnabled(vista::Controle::Cmd_Enviar, true);
}

void Form1::Cmd_Fecha_Click() {
  ecf::FechaPorta();
  DefineCaption(vista::Rotulo::Lbl_retorno, u"Porta Fechada: ");
  DefineEnabled(vista::Controle::Opt_Parcial, false);
  DefineEnabled(vista::Controle::Opt_Total, false);
  DefineEnabled(vista::Controle::Cmd_Enviar, false);
}

void Form1::Cmd_Enviar_Click() {
  DefineValueProgresso(0);
  // CargaLeiaute, plus one line in the load log.
  auto carga = [this](const std::u16string &tipo, const std::u16string &banco) {
    registro::Resumo resumo;
    registro::CargaRegistrada(*this, {tipo, banco, PortaAberta, VelocidadeAberta},
                              registro::OrigemJanela, resumo);
  };
  if (LeValue(vista::Opcao::Opt_Total)) {
    carga(u"Total", u"");
  } else if (LeValue(vista::Opcao::Opt_Parcial)) {
    const std::u16string banco = LeTextoBanco();
    if (banco.empty())
      MsgBox(u"Selecione um Banco!!!", vista::Icone::Informacao);
    else
      carga(u"Parcial", banco);
  } else {
    MsgBox(u"Selecione um Tipo de Carga!!!", vista::Icone::Exclamacao);
  }
}

void Form1::Opt_Parcial_Click() {
  DefineEnabled(vista::Controle::Combo_Banco, true);
  DefineValueProgresso(0);
}

void Form1::Opt_Total_Click() {
  DefineEnabled(vista::Controle::Combo_Banco, false);
  DefineValueProgresso(0);
}

void Form1::closeEvent(QCloseEvent *evento) {
  Form_Unload();
  evento->accept();
}

// ---- View operations ----

void Form1::DefineCaption(vista::Rotulo rotulo, const std::u16string &texto) {
  QLabel *l = rotulo == vista::Rotulo::Lbl_retorno ? Lbl_retorno_ : Lbl_Banco_;
  l->setText(Q(texto));
  // A load run holds the thread and runs no event loop: paint now so the operator sees it.
  l->repaint();
}

void Form1::DefineEnabled(vista::Controle controle, bool habilitado) {
  QWidget *w = nullptr;
  switch (controle) {
    case vista::Controle::Opt_Parcial:
      w = Opt_Parcial_;
      break;
    case vista::Controle::Opt_Total:
      w = Opt_Total_;
      break;
    case vista::Controle::Cmd_Enviar:
      w = Cmd_Enviar_;
      break;
    case vista::Controle::Combo_Banco:
      w = Combo_Banco_;
      break;
  }
  w->setEnabled(habilitado);
}

bool Form1::LeValue(vista::Opcao opcao) {
  return (opcao == vista::Opcao::Opt_Total ? Opt_Total_ : Opt_Parcial_)->isChecked();
}

std::u16string Form1::LeTextoBanco() {
  return Combo_Banco_->currentText().toStdU16String();
}

void Form1::AddItemBanco(const std::u16string &texto) {
  // QComboBox selects the first entry added to an empty list, which would put it in the edit
  // field; the field keeps what it held, as an entry added is only a choice offered.
  const QString editado = Combo_Banco_->currentText();
  const int indice = Combo_Banco_->currentIndex();
  Combo_Banco_->addItem(Q(texto));
  if (Combo_Banco_->currentIndex() != indice) {
    Combo_Banco_->setCurrentIndex(indice);
    Combo_Banco_->setEditText(editado);
  }
}

void Form1::DefineMaxProgresso(float maximo) {
  ProgressBar1_->DefineMax(maximo);
  ProgressBar1_->repaint();
}

void Form1::DefineValueProgresso(float valor) {
  ProgressBar1_->DefineValue(valor);
  ProgressBar1_->repaint();
}

void Form1::MsgBox(const std::u16string &texto, vista::Icone icone,
                   const std::optional<std::u16string> &titulo) {
  const QMessageBox::Icon i =
      icone == vista::Icone::Exclamacao ? QMessageBox::Warning : QMessageBox::Information;
  MostraCaixa(this, i, titulo ? Q(*titulo) : TituloAplicacao(), Q(texto));
}
