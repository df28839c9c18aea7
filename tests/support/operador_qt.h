// The Qt window as its tests drive it: control lookup, message boxes read and closed without
// blocking, clicks that go where an operator's would, and typing.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace teste {

// A control of the window by its object name; a missing one ends the test program.
template <class T = QWidget>
T *Controle(QWidget &janela, const char *nome) {
  T *w = janela.findChild<T *>(QString::fromUtf8(nome));
  if (w == nullptr) qFatal("control %s missing", nome);
  return w;
}

struct Caixa {
  QString texto;
  QString titulo;
  QMessageBox::Icon icone = QMessageBox::NoIcon;
  bool soOk = false;           // an OK button and no other
  bool janelaVisivel = false;  // whether Form1 was visible while the box was up
  QImage desenho;              // the box's text as drawn
  QFont fonte;                 // and its font
};

// Closes every modal message box that appears while it lives, recording each one. A timer
// polls for the box inside the box's own event loop, so nothing blocks.
class Captura {
 public:
  Captura() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Verifica(); });
    timer_.start(5);
  }
  const QList<Caixa> &caixas() const { return caixas_; }

 private:
  void Verifica() {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    Caixa c;
    c.texto = box->text();
    c.titulo = box->windowTitle();
    c.icone = box->icon();
    c.soOk = box->buttons().size() == 1 && box->standardButtons() == QMessageBox::Ok;
    if (auto *rotulo = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
      c.desenho = rotulo->grab().toImage();
      c.fonte = rotulo->font();
    }
    for (const QWidget *w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("Form1") && w->isVisible()) c.janelaVisivel = true;
    caixas_.append(c);
    box->button(QMessageBox::Ok) != nullptr ? box->button(QMessageBox::Ok)->click() : box->reject();
  }

  QTimer timer_;
  QList<Caixa> caixas_;
};

// Clicks as an operator does: an option at its indicator (a click elsewhere on a wide option
// may hit nothing), a button at its middle.
inline void Clica(QAbstractButton *botao) {
  QPoint ponto = botao->rect().center();
  if (auto *opcao = qobject_cast<QRadioButton *>(botao)) {
    QStyleOptionButton o;
    o.initFrom(opcao);
    ponto = opcao->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &o, opcao).center();
  }
  QTest::mouseClick(botao, Qt::LeftButton, Qt::NoModifier, ponto);
}

// Clicks a button or option of the window and gives the message boxes that the click showed,
// each closed with OK.
inline QList<Caixa> ClicaEFecha(QWidget &janela, const char *nome) {
  Captura captura;
  Clica(Controle<QAbstractButton>(janela, nome));
  return captura.caixas();
}

// Types a text into a widget key by key; QTest::keyClicks takes Latin-1 only.
inline void Digita(QWidget *w, const QString &texto) {
  for (const QChar ch : texto) {
    const int tecla = ch.unicode() < 0x80 ? ch.toUpper().unicode() : int(Qt::Key_unknown);
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key(tecla), QString(ch), Qt::NoModifier);
  }
}

}  // namespace teste
