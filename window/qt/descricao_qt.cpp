#include "window/qt/descricao_qt.h"

#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "window/qt/barra_progresso.h"
#include "window/qt/estilo.h"
#include "window/qt/twips.h"

namespace janela_qt {

namespace {

using form1::Controle;
using form1::DescricaoControle;
using form1::Tipo;

// A command button that Return and Enter press as well as Space, as the focused button of a
// dialog is pressed. None is a default button (autoDefault, which Qt's dialogs go by, would
// also change the button's look): the key presses the button that has the focus, once however
// long it is held.
class BotaoComando : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent *evento) override {
    const bool enter = evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter;
    if (!enter || (evento->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
      QPushButton::keyPressEvent(evento);
      return;
    }
    evento->accept();
    if (!evento->isAutoRepeat()) click();
  }
};

QWidget *PorControle(const ControlesQt &criados, Controle controle) {
  const auto i = static_cast<size_t>(controle);
  QWidget *w = i < criados.size() ? criados[i] : nullptr;
  if (w == nullptr) throw std::logic_error("Controle desconhecido");
  return w;
}

// A colour value of the description: red, green and blue, or a system colour as Qt's own
// title bars draw it.
QColor Cor(form1::Cor cor, const QPalette &paleta) {
  if (!form1::EhCorSistema(cor))
    return QColor(static_cast<int>(cor & 0xFF), static_cast<int>((cor >> 8) & 0xFF),
                  static_cast<int>((cor >> 16) & 0xFF));
  switch (cor & 0xFF) {
    case 9:
      // The text of an active title bar: Qt's own title bars (QStyle's CC_TitleBar) draw an
      // active title's text in the palette's HighlightedText.
      return paleta.color(QPalette::Active, QPalette::HighlightedText);
  }
  throw std::logic_error("Cor de sistema sem equivalente: " + std::to_string(cor & 0xFF));
}

// The rows in increasing tab index.
std::vector<const DescricaoControle *> PorTab(std::span<const DescricaoControle> controles) {
  std::vector<const DescricaoControle *> porTab;
  for (const auto &d : controles) porTab.push_back(&d);
  std::sort(porTab.begin(), porTab.end(),
            [](auto *a, auto *b) { return a->tabIndex < b->tabIndex; });
  return porTab;
}

QWidget *Cria(const DescricaoControle &d, QWidget *container) {
  const QString caption = QString::fromUtf16(d.caption);
  switch (d.tipo) {
    case Tipo::Botao: {
      auto *b = new BotaoComando(caption, container);
      b->setAutoDefault(false);  // no default button (see BotaoComando)
      return b;
    }
    case Tipo::Moldura:
      return new QGroupBox(caption, container);
    case Tipo::Opcao:
      return new QRadioButton(caption, container);  // exclusive within its frame only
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
      return c;
    }
    case Tipo::Barra:
      return new BarraProgresso(container);
    case Tipo::Rotulo: {
      auto *l = new QLabel(caption, container);
      // Captions are shown as given: a bank code such as "<b>" is text, not markup.
      l->setTextFormat(Qt::PlainText);
      l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return l;
    }
  }
  throw std::logic_error("Tipo de controle desconhecido");
}

}  // namespace

ControlesQt CriaControles(QWidget &janela, std::span<const DescricaoControle> controles) {
  ControlesQt criados{};
  for (const auto &d : controles) {
    QWidget *container =
        d.container == Controle::Form1 ? &janela : PorControle(criados, d.container);
    QWidget *w = Cria(d, container);
    w->setObjectName(QString::fromUtf8(d.nome));
    w->setGeometry(TwipsParaPixels(d.left, d.top, d.width, d.height));
    w->setEnabled(d.enabled);
    w->setProperty("TabIndex", d.tabIndex);
    criados.at(static_cast<size_t>(d.controle)) = w;
  }

  // Qt draws later siblings on top; the description lists them front to back.
  for (size_t i = controles.size(); i-- > 0;) PorControle(criados, controles[i].controle)->raise();

  QWidget *anterior = nullptr;
  for (const auto *d : PorTab(controles)) {
    QWidget *w = PorControle(criados, d->controle);
    if (w->focusPolicy() == Qt::NoFocus) continue;  // frames, labels and the bar
    if (anterior != nullptr) QWidget::setTabOrder(anterior, w);
    anterior = w;
  }

  // One style for the frames, options and buttons; made after the controls, so that it is
  // destroyed after them with the window.
  auto *estilo = new EstiloJanela();
  estilo->setParent(&janela);
  for (const auto &d : controles)
    if (d.tipo == Tipo::Moldura || d.tipo == Tipo::Opcao || d.tipo == Tipo::Botao)
      PorControle(criados, d.controle)->setStyle(estilo);

  for (const auto &d : controles) {
    if (!d.fundo) continue;
    QWidget *rotulo = PorControle(criados, d.controle);
    QPalette p = rotulo->palette();
    p.setColor(QPalette::Window, Cor(*d.fundo, janela.palette()));
    rotulo->setPalette(p);
    rotulo->setAutoFillBackground(true);
  }
  return criados;
}

QWidget *PrimeiroNaTab(const ControlesQt &criados, std::span<const DescricaoControle> controles) {
  for (const auto *d : PorTab(controles)) {
    QWidget *w = PorControle(criados, d->controle);
    if (w->focusPolicy() != Qt::NoFocus && w->isEnabled()) return w;
  }
  return nullptr;
}

}  // namespace janela_qt
