#include "window/qt/janela_qt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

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

// Carries `f` out on the window's thread: at once when called there; from another thread (the
// load's) through the signal Pedido, connected blocking and queued, which the window's event
// loop takes up; its failure is handed back to the caller. Qt's widgets are touched on their own
// thread only.
template <class F>
auto JanelaQt::NaJanela(F &&f) -> std::invoke_result_t<F &> {
  using R = std::invoke_result_t<F &>;
  if (QThread::currentThread() == thread()) return f();
  // No exception may cross Qt's event loop: it is taken there and thrown again here.
  auto chama = [this](auto &&corpo) {
    std::exception_ptr falha;
    bool feito = false;
    std::function<void()> pedido = [&] {
      feito = true;
      try {
        corpo();
      } catch (...) {
        falha = std::current_exception();
      }
    };
    emit Pedido(&pedido);
    if (falha) std::rethrow_exception(falha);
    if (!feito) throw std::logic_error("A janela não atendeu a uma operação da carga.");
  };
  if constexpr (std::is_void_v<R>) {
    chama(f);
  } else {
    std::optional<R> resultado;
    chama([&] { resultado = f(); });
    return std::move(*resultado);
  }
}

namespace {

// What the operator does to a window: pointer, keys, wheel, touch, typing through an input
// method, dropping text.
bool EhEntrada(const QEvent &evento) {
  switch (evento.type()) {
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return evento.isInputEvent();
  }
}

}  // namespace

JanelaQt::JanelaQt(QWidget *pai)
    : QWidget(pai, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowCloseButtonHint) {
  // Before Form1, whose constructor builds the window through the operations.
  connect(this, &JanelaQt::Pedido, this, &JanelaQt::AtendePedido, Qt::BlockingQueuedConnection);
  form_ = std::make_unique<form1::Form1>(*this);
}

void JanelaQt::AtendePedido(std::function<void()> *pedido) {
  (*pedido)();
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
    // A click that does not come from the operator's input (an assistive tool's "press")
    // waits for no handler either while a load runs: one handler at a time.
    connect(botao, &QAbstractButton::clicked, this, [this, c] {
      if (!ocupada_) form_->Click(c);
    });
  }
}

QWidget *JanelaQt::Widget(Controle controle) const {
  const auto i = static_cast<size_t>(controle);
  if (i >= controles_.size() || controles_[i] == nullptr)
    throw std::logic_error("Controle desconhecido");
  return controles_[i];
}

void JanelaQt::closeEvent(QCloseEvent *evento) {
  // As under a modal box: a load is not cut off (the printer would be left half loaded).
  if (ocupada_) {
    evento->ignore();
    return;
  }
  form_->Descarrega();
  evento->accept();
}

bool JanelaQt::eventFilter(QObject *objeto, QEvent *evento) {
  if (!ocupada_ || !EhEntrada(*evento)) return false;
  if (objeto == windowHandle()) return true;
  auto *w = qobject_cast<QWidget *>(objeto);
  return w != nullptr && (w == this || isAncestorOf(w));
}

void JanelaQt::ExecutaModal(const std::function<void()> &trabalho) {
  if (ocupada_) throw std::logic_error("Uma carga já está em andamento.");
  // Input is dropped as it arrives (an application filter sees it for every widget, before
  // the window or the control): kept for later, a click on Enviar would start another load.
  // The controls keep their enabled state; the boxes the load shows take input as ever.
  ocupada_ = true;
  qApp->installEventFilter(this);
  struct Fim {
    JanelaQt &janela;
    ~Fim() {
      qApp->removeEventFilter(&janela);
      janela.ocupada_ = false;
    }
  } fim{*this};

  std::exception_ptr falha;
  std::unique_ptr<QThread> carga(QThread::create([&] {
    try {
      trabalho();
    } catch (...) {
      falha = std::current_exception();
    }
  }));
  QEventLoop laco;
  bool terminou = false;
  connect(carga.get(), &QThread::finished, &laco, [&] {
    terminou = true;
    laco.quit();
  });
  carga->start();
  // Only the load's end ends the wait: the load's calls need this loop to be carried out.
  while (!terminou) laco.exec();
  carga->wait();
  if (falha) std::rethrow_exception(falha);
}

void JanelaQt::DefineCaption(Controle controle, const std::u16string &texto) {
  NaJanela([&] {
    auto *rotulo = qobject_cast<QLabel *>(Widget(controle));
    if (rotulo == nullptr) throw std::logic_error("Caption de um controle que não é um rótulo");
    rotulo->setText(Q(texto));
    rotulo->setToolTip(QString());
    rotulo->setAccessibleDescription(QString());
    mudados_.push_back(rotulo);
  });
}

void JanelaQt::DefineDica(Controle controle, const std::u16string &texto) {
  NaJanela([&] {
    auto *rotulo = qobject_cast<QLabel *>(Widget(controle));
    if (rotulo == nullptr) throw std::logic_error("Dica de um controle que não é um rótulo");
    // A tooltip takes text that looks like markup as rich text: given as escaped rich text,
    // every character shows as it is, and a long reason wraps.
    rotulo->setToolTip(texto.empty() ? QString()
                                     : QStringLiteral("<qt>%1</qt>").arg(Q(texto).toHtmlEscaped()));
    // A screen reader, which would read the tooltip's markup, is given the text itself.
    rotulo->setAccessibleDescription(Q(texto));
  });
}

void JanelaQt::DefineEnabled(Controle controle, bool habilitado) {
  NaJanela([&] { Widget(controle)->setEnabled(habilitado); });
}

void JanelaQt::DefineMaxBarra(float maximo) {
  NaJanela([&] {
    auto *barra = static_cast<BarraProgresso *>(Widget(Controle::ProgressBar1));
    barra->DefineMax(maximo);
    mudados_.push_back(barra);
  });
}

void JanelaQt::DefineValueBarra(float valor) {
  NaJanela([&] {
    auto *barra = static_cast<BarraProgresso *>(Widget(Controle::ProgressBar1));
    barra->DefineValue(valor);
    mudados_.push_back(barra);
  });
}

bool JanelaQt::LeValue(Controle opcao) {
  return NaJanela([&] {
    auto *botao = qobject_cast<QRadioButton *>(Widget(opcao));
    if (botao == nullptr) throw std::logic_error("Value de um controle que não é uma opção");
    return botao->isChecked();
  });
}

std::u16string JanelaQt::LeTextoBanco() {
  return NaJanela([&] {
    return static_cast<QComboBox *>(Widget(Controle::Combo_Banco))->currentText().toStdU16String();
  });
}

void JanelaQt::AddItemBanco(const std::u16string &texto) {
  NaJanela([&] { AdicionaBanco(texto); });
}

void JanelaQt::AdicionaBanco(const std::u16string &texto) {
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
  NaJanela([&] { MostraCaixa(this, i, Q(titulo), Q(texto)); });
}

void JanelaQt::Repinta() {
  // Paint now, where no event loop runs (Form_Load) as during a load. A control changed twice
  // is painted once, as it stands now.
  NaJanela([&] {
    std::vector<QWidget *> mudados;
    mudados.swap(mudados_);
    for (auto it = mudados.begin(); it != mudados.end(); ++it)
      if (std::find(mudados.begin(), it, *it) == it) (*it)->repaint();
  });
}

}  // namespace janela_qt
