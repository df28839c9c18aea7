// Helpers of the fault tests: the real Form1 (the executable's own code) driven as an operator
// would, against the stand-in printer-link library and the simulated printer.
#pragma once

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <thread>

#include "tests/support/operador_qt.h"
#include "tests/support/simulador.h"
#include "window/qt/barra_progresso.h"
#include "window/qt/janela_qt.h"

namespace teste {

inline const QString kTitulo = QStringLiteral("Alteração dos Leiautes de Cheque");
inline const QString kConcluida = QStringLiteral("Alteração Concluída !!!");

// Five layouts: padded, with a windows-1252 byte (0xC7) and a tab inside. 48 bytes.
inline const QByteArray kLeiaute = "001 AAA\r\n  002 BBB  \r\n003 \xC7\t|x\r\n004 DDD\r\n005 EEE";
// The frames the printer must record for it, escaped as the simulator records them.
inline const QStringList kQuadros = {"*38|001 AAA", "*38|002 BBB", "*38|003 \\xc7\\x09|x",
                                     "*38|004 DDD", "*38|005 EEE"};

inline QStringList Registro(const simulador::Simulador &sim) {
  QStringList r;
  for (const auto &l : sim.Linhas()) r << QString::fromStdString(l);
  return r;
}

// One run of the window, started as the program starts it (Form_Load, then shown).
class Janela {
 public:
  // Runs Form_Load, closes its reminder, shows the window.
  bool Inicia() {
    f_ = std::make_unique<janela_qt::JanelaQt>();
    Captura captura;
    if (!f_->Carrega()) return false;
    if (captura.caixas().size() != 1) return false;
    f_->show();
    return QTest::qWaitForWindowExposed(f_.get());
  }

  form1::Form1 &F() { return f_->form(); }

  template <class T = QWidget>
  T *C(const char *nome) {
    return Controle<T>(*f_, nome);
  }
  QString Retorno() { return C<QLabel>("Lbl_retorno")->text(); }
  QString Banco() { return C<QLabel>("Lbl_Banco")->text(); }
  janela_qt::BarraProgresso *Barra() { return C<janela_qt::BarraProgresso>("ProgressBar1"); }
  bool Visivel() { return f_->isVisible(); }

  // Clicks and gives the message boxes that the click showed, each closed with OK.
  QList<Caixa> Clica(const char *nome) {
    Captura captura;
    teste::Clica(C<QAbstractButton>(nome));
    return captura.caixas();
  }

  // Com 1 at 9600 bits/s, then "Abre Porta"; gives the boxes that the open showed.
  QList<Caixa> AbreCom1() {
    Clica("Opt_Com1");
    Clica("Opt_Velo_1");
    return Clica("Cmd_Abre");
  }

  // Clicks "Enviar" and gives its boxes and how long the click held the window, in ms.
  QList<Caixa> Envia(qint64 &ms) {
    QElapsedTimer relogio;
    relogio.start();
    auto caixas = Clica("Cmd_Enviar");
    ms = relogio.elapsed();
    return caixas;
  }

 private:
  std::unique_ptr<janela_qt::JanelaQt> f_;
};

// Waits, at most `limite`, until this process has no thread but the calling one; false when
// some other thread is still there at the end.
//
// Qt's threads are detached: QThread::wait() returns once a thread's work is over, before its
// system thread has ended, and the last reference to the thread's data (QThreadData, allocated
// in libQt6Core) is then the thread's own thread-local one, dropped only as it ends. QtTest's
// watchdog is such a thread, and so are the global thread pool's, which the raster paint engine
// starts to paint large areas (the progress bar, here). ~QApplication and the end of qExec wait
// for them, but the process can reach exit while one of them is still ending; LeakSanitizer,
// which checks at exit, does not scan a thread that has left its registry, and reported that
// thread's data as "152 bytes in 1 object allocated from libQt6Core.so.6".
inline bool EsperaSoEstaThread(std::chrono::milliseconds limite) {
  const auto fim = std::chrono::steady_clock::now() + limite;
  for (;;) {
    std::error_code erro;
    const std::filesystem::directory_iterator tarefas("/proc/self/task", erro);
    if (erro) return false;
    if (std::distance(tarefas, std::filesystem::directory_iterator{}) <= 1) return true;
    if (std::chrono::steady_clock::now() >= fim) return false;
    // A thread ends within microseconds of being told to: look again shortly.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace teste

// QTEST_MAIN's body, then the wait above, so that the leak check at exit finds every thread of
// Qt's gone.
#define FALHAS_MAIN(TestObject)                                                                  \
  int main(int argc, char *argv[]) {                                                             \
    const int status = [&] {                                                                     \
      QTEST_MAIN_SETUP()                                                                         \
      TestObject tc;                                                                             \
      QTEST_SET_MAIN_SOURCE_PATH                                                                 \
      return QTest::qExec(&tc, argc, argv);                                                      \
    }();                                                                                         \
    if (!teste::EsperaSoEstaThread(std::chrono::seconds(10))) {                                  \
      static_cast<void>(                                                                         \
          std::fputs("FAIL: threads of Qt still running 10 s after the tests ended\n", stderr)); \
      return 1;                                                                                  \
    }                                                                                            \
    return status;                                                                               \
  }
