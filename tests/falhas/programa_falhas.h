// Helpers of the fault tests: the real Form1 (the executable's own code) driven as an operator
// would, against the stand-in printer-link library and the simulated printer.
#pragma once

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "tests/support/simulador.h"
#include "tests/window/apoio.h"
#include "window/qt/barra_progresso.h"
#include "window/qt/janela_qt.h"

namespace falhas {

inline const QString kTitulo = QStringLiteral("Alteração dos Leiautes de Cheque");
inline const QString kConcluida = QStringLiteral("Alteração Concluída !!!");

// Five layouts: padded, with a windows-1252 byte (0xC7) and a tab inside. 48 bytes.
inline const QByteArray kLeiaute = "001 AAA\r\n  002 BBB  \r\n003 \xC7\t|x\r\n004 DDD\r\n005 EEE";
// The frames the printer must record for it, escaped as the simulator records them.
inline const QStringList kQuadros = {"*38|001 AAA", "*38|002 BBB", "*38|003 \\xc7\\x09|x",
                                     "*38|004 DDD", "*38|005 EEE"};

inline QStringList Registro(const Simulador &sim) {
  QStringList r;
  for (const auto &l : sim.Linhas()) r << QString::fromStdString(l);
  return r;
}

// One run of the window, started as the program starts it (Form_Load, then shown).
class Janela {
 public:
  // Runs Form_Load, closes its reminder, shows the window.
  bool Inicia() {
    f_ = std::make_unique<JanelaQt>();
    apoio::Captura captura;
    if (!f_->Carrega()) return false;
    if (captura.caixas().size() != 1) return false;
    f_->show();
    return QTest::qWaitForWindowExposed(f_.get());
  }

  Form1 &F() { return f_->form(); }

  template <class T = QWidget>
  T *C(const char *nome) {
    return apoio::Controle<T>(*f_, nome);
  }
  QString Retorno() { return C<QLabel>("Lbl_retorno")->text(); }
  QString Banco() { return C<QLabel>("Lbl_Banco")->text(); }
  BarraProgresso *Barra() { return C<BarraProgresso>("ProgressBar1"); }
  bool Visivel() { return f_->isVisible(); }

  // Clicks and gives the message boxes that the click showed, each closed with OK.
  QList<apoio::Caixa> Clica(const char *nome) {
    apoio::Captura captura;
    apoio::Clica(C<QAbstractButton>(nome));
    return captura.caixas();
  }

  // Com 1 at 9600 bits/s, then "Abre Porta"; gives the boxes that the open showed.
  QList<apoio::Caixa> AbreCom1() {
    Clica("Opt_Com1");
    Clica("Opt_Velo_1");
    return Clica("Cmd_Abre");
  }

  // Clicks "Enviar" and gives its boxes and how long the click held the window, in ms.
  QList<apoio::Caixa> Envia(qint64 &ms) {
    QElapsedTimer relogio;
    relogio.start();
    auto caixas = Clica("Cmd_Enviar");
    ms = relogio.elapsed();
    return caixas;
  }

 private:
  std::unique_ptr<JanelaQt> f_;
};

}  // namespace falhas
