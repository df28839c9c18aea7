#include "window/form1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "loading/carga.h"
#include "loading/leiaute.h"
#include "loading/registro.h"
#include "printer_link/porta.h"
#include "window/barra_progresso.h"
#include "window/falha.h"
#include "window/icone.h"
#include "window/twips.h"

namespace {

enum class Tipo { Botao, Moldura, Opcao, Combo, Barra, Rotulo };

struct DescricaoControle {
  const char *nome;
  Tipo tipo;
  const char *container;
  const char *caption;
  int left, top, width, height;  // twips, relative to the container's outer top-left corner
  int tabIndex;
  bool enabled;
};

// The window's controls, container by container, siblings from front to back.
constexpr DescricaoControle kControles[] = {
    {"Cmd_Fecha", Tipo::Botao, "Form1", "Fecha Porta", 5760, 1080, 1455, 375, 25, true},
    {"Frame4", Tipo::Moldura, "Form1", "Velocidade", 240, 960, 5175, 615, 19, true},
    {"Opt_Velo_5", Tipo::Opcao, "Frame4", "115200", 3960, 240, 855, 195, 24, true},
    {"Opt_Velo_4", Tipo::Opcao, "Frame4", "57600", 3000, 240, 855, 195, 23, true},
    {"Opt_Velo_3", Tipo::Opcao, "Frame4", "38400", 2040, 240, 855, 195, 22, true},
    {"Opt_Velo_2", Tipo::Opcao, "Frame4", "19200", 1080, 240, 855, 195, 21, true},
    {"Opt_Velo_1", Tipo::Opcao, "Frame4", "9600", 120, 240, 735, 195, 20, true},
    {"Frame3", Tipo::Moldura, "Form1", "Porta Serial ", 240, 240, 5175, 615, 13, true},
    {"Opt_Com5", Tipo::Opcao, "Frame3", "Com 5", 3960, 240, 855, 195, 18, true},
    {"Opt_Com4", Tipo::Opcao, "Frame3", "Com 4", 3000, 240, 855, 195, 17, true},
    {"Opt_Com3", Tipo::Opcao, "Frame3", "Com 3", 2040, 240, 855, 195, 16, true},
    {"Opt_Com2", Tipo::Opcao, "Frame3", "Com 2", 1080, 240, 855, 195, 15, true},
    {"Opt_Com1", Tipo::Opcao, "Frame3", "Com 1", 120, 240, 855, 195, 14, true},
    {"ProgressBar1", Tipo::Barra, "Form1", "", 4200, 3600, 3495, 375, 11, true},
    {"Frame2", Tipo::Moldura, "Form1", "Alterar Leiaute", 240, 1800, 3495, 2175, 2, true},
    {"Cmd_Enviar", Tipo::Botao, "Frame2", "Enviar", 1800, 1200, 1335, 495, 6, false},
    {"Combo_Banco", Tipo::Combo, "Frame2", "", 1560, 360, 1815, 315, 5, false},
    {"Opt_Total", Tipo::Opcao, "Frame2", "Carga Total", 120, 1200, 1575, 495, 4, false},
    {"Opt_Parcial", Tipo::Opcao, "Frame2", "Carga Parcial", 120, 360, 1575, 375, 3, false},
    {"Frame1", Tipo::Moldura, "Form1", "Inicialização", 5520, 240, 1935, 1335, 0, true},
    {"Cmd_Abre", Tipo::Botao, "Frame1", "Abre Porta", 240, 240, 1455, 375, 1, true},
    {"Label3", Tipo::Rotulo, "Form1", "Progresso da Operação:", 4200, 3360, 2295, 255, 12, true},
    {"Label2", Tipo::Rotulo, "Form1", "Código do banco:", 4200, 2520, 1455, 255, 10, true},
    {"Label1", Tipo::Rotulo, "Form1", "Retorno do ECF:", 4200, 1800, 1455, 255, 9, true},
    {"Lbl_Banco", Tipo::Rotulo, "Form1", "", 4200, 2760, 3495, 255, 8, true},
    {"Lbl_retorno", Tipo::Rotulo, "Form1", "", 4200, 2040, 3495, 255, 7, true},
};

constexpr int kLarguraCliente = 7770;  // twips
constexpr int kAlturaCliente = 4335;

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
  CriaControles();
  LigaEventos();
}

void Form1::CriaControles() {
  for (const auto &d : kControles) {
    QWidget *container = d.container == QStringLiteral("Form1") ? this : Controle(d.container);
    const QString caption = QString::fromUtf8(d.caption);
    QWidget *w = nullptr;
    switch (d.tipo) {
      case Tipo::Botao: {
        auto *b = new QPushButton(caption, container);
        b->setAutoDefault(false);  // no default button: Return does not "press" one
        w = b;
        break;
      }
      case Tipo::Moldura:
        w = new QGroupBox(caption, container);
        break;
      case Tipo::Opcao:
        w = new QRadioButton(caption, container);  // exclusive within its frame only
        break;
      case Tipo::Combo: {
        auto *c = new QComboBox(container);
        c->setEditable(true);
        // Typed text is the operator's and is read unchanged: it never joins the list, and
        // nothing completes it. The completer stays, case-sensitive and with no entries,
        // because without one QComboBox matches typed text against the list ignoring case
        // when the field loses focus and replaces it with the entry's spelling.
        c->setInsertPolicy(QComboBox::NoInsert);
        auto *completa = new QCompleter(QStringList(), c);
        completa->setCaseSensitivity(Qt::CaseSensitive);
        c->setCompleter(completa);
        w = c;
        break;
      }
      case Tipo::Barra:
        w = new BarraProgresso(container);
        break;
      case Tipo::Rotulo: {
        auto *l = new QLabel(caption, container);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        w = l;
        break;
      }
    }
    w->setObjectName(QString::fromUtf8(d.nome));
    w->setGeometry(TwipsParaPixels(d.left, d.top, d.width, d.height));
    w->setEnabled(d.enabled);
    w->setProperty("TabIndex", d.tabIndex);
    controles_.insert(w->objectName(), w);
  }

  // Qt draws later siblings on top; the description lists them front to back.
  for (auto it = std::rbegin(kControles); it != std::rend(kControles); ++it)
    Controle(it->nome)->raise();

  std::vector<const DescricaoControle *> porTab;
  for (const auto &d : kControles) porTab.push_back(&d);
  std::sort(porTab.begin(), porTab.end(),
            [](auto *a, auto *b) { return a->tabIndex < b->tabIndex; });
  QWidget *anterior = nullptr;
  for (const auto *d : porTab) {
    QWidget *w = Controle(d->nome);
    if (w->focusPolicy() == Qt::NoFocus) continue;  // frames, labels and the bar
    if (anterior != nullptr) setTabOrder(anterior, w);
    anterior = w;
  }

  Lbl_retorno_ = static_cast<QLabel *>(Controle("Lbl_retorno"));
  Lbl_Banco_ = static_cast<QLabel *>(Controle("Lbl_Banco"));
  Opt_Parcial_ = static_cast<QRadioButton *>(Controle("Opt_Parcial"));
  Opt_Total_ = static_cast<QRadioButton *>(Controle("Opt_Total"));
  Cmd_Enviar_ = static_cast<QPushButton *>(Controle("Cmd_Enviar"));
  Combo_Banco_ = static_cast<QComboBox *>(Controle("Combo_Banco"));
  ProgressBar1_ = static_cast<BarraProgresso *>(Controle("ProgressBar1"));

  auto fundo = [](QLabel *rotulo, const QColor &cor) {
    QPalette p = rotulo->palette();
    p.setColor(QPalette::Window, cor);
    rotulo->setPalette(p);
    rotulo->setAutoFillBackground(true);
  };
  fundo(Lbl_retorno_, QColor(0xE0, 0xE0, 0xE0));
  // System colour 9, the text of an active title bar: Qt's own title bars (QStyle's
  // CC_TitleBar) draw an active title's text in the palette's HighlightedText.
  fundo(Lbl_Banco_, palette().color(QPalette::Active, QPalette::HighlightedText));

  Controle("Cmd_Abre")->setFocus();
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
  QMessageBox::Icon i = QMessageBox::Information;
  switch (icone) {
    case vista::Icone::Critico:
      i = QMessageBox::Critical;
      break;
    case vista::Icone::Exclamacao:
      i = QMessageBox::Warning;
      break;
    case vista::Icone::Informacao:
      i = QMessageBox::Information;
      break;
  }
  QMessageBox caixa(i, titulo ? Q(*titulo) : TituloAplicacao(), Q(texto), QMessageBox::Ok,
                    isVisible() ? this : nullptr);
  caixa.exec();
}
