#include "window/qt/janela_qt.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "window/qt/barra_progresso.h"
#include "window/qt/caixa.h"
#include "window/qt/descricao_qt.h"
#include "window/qt/icone.h"
#include "window/qt/programa.h"
#include "window/qt/twips.h"

namespace janela_qt {

using form1::Controle;

namespace {

QString Q(const std::u16string &texto) {
  return QString::fromStdU16String(texto);
}

}  // namespace

JanelaQt::JanelaQt(QWidget *pai)
    : QWidget(pai, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowCloseButtonHint) {
  form_ = std::make_unique<form1::Form1>(*this);
}

JanelaQt::~JanelaQt() = default;

void JanelaQt::Cria(std::span<const form1::DescricaoControle> controles) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(TituloAplicacao());
  setWindowIcon(IconePrograma());
  // The places and sizes were drawn for a small 8-point font; the larger desktop default
  // clips captions such as "115200" and "Carga Parcial". At 10 pixels every caption fits.
  QFont fonte = font();
  fonte.setPixelSize(10);
  setFont(fonte);
  resize(TwipsParaPixels(form1::kLarguraCliente), TwipsParaPixels(form1::kAlturaCliente));
  controles_ = CriaControles(*this, controles);
  if (QWidget *primeiro = PrimeiroNaTab(controles_, controles)) primeiro->setFocus();
  for (const Controle c : form1::Form1::ControlesComTratador()) {
    auto *botao = qobject_cast<QAbstractButton *>(Widget(c));
    if (botao == nullptr) throw std::logic_error("Controle com tratador que não é um botão");
    connect(botao, &QAbstractButton::clicked, this, [this, c] { form_->Click(c); });
  }
}

QWidget *JanelaQt::Widget(Controle controle) const {
  const auto i = static_cast<size_t>(controle);
  if (i >= controles_.size() || controles_[i] == nullptr)
    throw std::logic_error("Controle desconhecido");
  return controles_[i];
}

void JanelaQt::closeEvent(QCloseEvent *evento) {
  form_->Descarrega();
  evento->accept();
}

void JanelaQt::DefineCaption(Controle controle, const std::u16string &texto) {
  auto *rotulo = qobject_cast<QLabel *>(Widget(controle));
  if (rotulo == nullptr) throw std::logic_error("Caption de um controle que não é um rótulo");
  rotulo->setText(Q(texto));
  mudados_.push_back(rotulo);
}

void JanelaQt::DefineEnabled(Controle controle, bool habilitado) {
  Widget(controle)->setEnabled(habilitado);
}

void JanelaQt::DefineMaxBarra(float maximo) {
  auto *barra = static_cast<BarraProgresso *>(Widget(Controle::ProgressBar1));
  barra->DefineMax(maximo);
  mudados_.push_back(barra);
}

void JanelaQt::DefineValueBarra(float valor) {
  auto *barra = static_cast<BarraProgresso *>(Widget(Controle::ProgressBar1));
  barra->DefineValue(valor);
  mudados_.push_back(barra);
}

bool JanelaQt::LeValue(Controle opcao) {
  auto *botao = qobject_cast<QRadioButton *>(Widget(opcao));
  if (botao == nullptr) throw std::logic_error("Value de um controle que não é uma opção");
  return botao->isChecked();
}

std::u16string JanelaQt::LeTextoBanco() {
  return static_cast<QComboBox *>(Widget(Controle::Combo_Banco))->currentText().toStdU16String();
}

void JanelaQt::AddItemBanco(const std::u16string &texto) {
  auto *combo = static_cast<QComboBox *>(Widget(Controle::Combo_Banco));
  // QComboBox selects the first entry added to an empty list, which would put it in the edit
  // field; the field keeps what it held, as an entry added is only a choice offered.
  const QString editado = combo->currentText();
  const int indice = combo->currentIndex();
  combo->addItem(Q(texto));
  if (combo->currentIndex() != indice) {
    combo->setCurrentIndex(indice);
    combo->setEditText(editado);
  }
}

void JanelaQt::MsgBox(const std::u16string &texto, form1::Icone icone,
                      const std::u16string &titulo) {
  QMessageBox::Icon i = QMessageBox::Information;
  switch (icone) {
    case form1::Icone::Critico:
      i = QMessageBox::Critical;
      break;
    case form1::Icone::Exclamacao:
      i = QMessageBox::Warning;
      break;
    case form1::Icone::Informacao:
      i = QMessageBox::Information;
      break;
  }
  MostraCaixa(this, i, Q(titulo), Q(texto));
}

void JanelaQt::Repinta() {
  // A load run holds the thread and runs no event loop: paint now so the operator sees it.
  // A control changed twice is painted once, as it stands now.
  std::vector<QWidget *> mudados;
  mudados.swap(mudados_);
  for (auto it = mudados.begin(); it != mudados.end(); ++it)
    if (std::find(mudados.begin(), it, *it) == it) (*it)->repaint();
}

}  // namespace janela_qt
