// The Qt window running Form1's handlers against the fake printer-link library (found through
// the program's own lookup): what only the real widgets show, the clicks that reach a handler,
// the boxes as Qt draws them, painting during a load, closing, and the program's life. The
// handlers' own cases are tst_form1's, without any toolkit.
#include <QAccessible>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QThread>
#include <QToolTip>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>

#include "tests/support/fake_quorvel/fake_quorvel.h"
#include "tests/support/operador_qt.h"
#include "tests/support/pasta_temporaria.h"
#include "window/qt/barra_progresso.h"
#include "window/qt/janela_qt.h"
#include "window/qt/programa.h"

using janela_qt::BarraProgresso;
using janela_qt::Executa;
using janela_qt::JanelaQt;
using teste::Caixa;
using teste::Captura;
using teste::Clica;
using teste::Controle;

namespace {

const QString kTitulo = QStringLiteral("Alteração dos Leiautes de Cheque");
const QString kConcluida = QStringLiteral("Alteração Concluída !!!");

// Five layouts: padded, repeated and blank lines. 40 bytes.
const QByteArray kLeiaute = "001 AAA\r\n  002 BBB  \r\n001 CCC\r\n\r\nABC DDD";
const QStringList kQuadrosTotal = {"*38|001 AAA", "*38|002 BBB", "*38|001 CCC", "*38|",
                                   "*38|ABC DDD"};

QStringList Quadros() {
  QStringList r;
  for (const auto &c : fake::Fake().De("ECFWriteSerial"))
    r << QString::fromLatin1(c.bytes.data(), static_cast<qsizetype>(c.bytes.size()));
  return r;
}

}  // namespace

class TstTratadores : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<teste::PastaTemporaria> pasta_;
  std::unique_ptr<JanelaQt> f_;

  QString Retorno() { return Controle<QLabel>(*f_, "Lbl_retorno")->text(); }
  QString Banco() { return Controle<QLabel>(*f_, "Lbl_Banco")->text(); }
  BarraProgresso *Barra() { return Controle<BarraProgresso>(*f_, "ProgressBar1"); }
  bool TresHabilitados() {
    const bool p = Controle(*f_, "Opt_Parcial")->isEnabled(),
               t = Controle(*f_, "Opt_Total")->isEnabled(),
               e = Controle(*f_, "Cmd_Enviar")->isEnabled();
    if (p != t || t != e) qFatal("Opt_Parcial, Opt_Total and Cmd_Enviar disagree");
    return p;
  }
  QList<Caixa> ClicaEFecha(const char *nome) { return teste::ClicaEFecha(*f_, nome); }
  void Abre(int16_t resultado = 0) {
    fake::Fake().resultados["ECFOpenSerial"].push_back(resultado);
    QVERIFY(ClicaEFecha("Cmd_Abre").isEmpty());
  }
  void DigitaBanco(const QString &texto) {
    auto *combo = Controle<QComboBox>(*f_, "Combo_Banco");
    combo->lineEdit()->clear();
    teste::Digita(combo->lineEdit(), texto);
  }

 private slots:
  void init();
  void cleanup();

  void formLoad();
  void fechaDepoisDeAbrirMantemEscolhas();
  void enviarRecusado_data();
  void enviarRecusado();
  void enviarParcial_data();
  void enviarParcial();
  void botaoDesabilitadoNaoAge();
  void teclaPressionaOBotaoComFoco_data();
  void teclaPressionaOBotaoComFoco();
  void enterNoEnviarCarrega();
  void dicaDoRotuloDizOMotivo();
  void modalNaoPrendeAJanela();
  void modalDevolveAFalha();
  void cargaRepintaACadaMudanca();
  void fecharAJanelaDescarrega();
  void falhaDepoisDoInicioNaoEncerra();
  void falhaNoInicioEncerraComStatus1();
  void programaCompleto();
};

void TstTratadores::init() {
  fake::Fake().Reinicia();
  pasta_ = std::make_unique<teste::PastaTemporaria>("janela", teste::Atual::Sim);
  teste::PastaTemporaria::EscreveLeiaute(kLeiaute.toStdString());
  f_ = std::make_unique<JanelaQt>();
  {
    Captura captura;
    QVERIFY(f_->Carrega());
    QCOMPARE(captura.caixas().size(), 1);
  }
  f_->show();
  QVERIFY(QTest::qWaitForWindowExposed(f_.get()));
  fake::Fake().Reinicia();
}

void TstTratadores::cleanup() {
  f_.reset();
  pasta_.reset();
}

void TstTratadores::formLoad() {
  f_.reset();
  JanelaQt f;
  Captura captura;
  QVERIFY(f.Carrega());
  QCOMPARE(captura.caixas().size(), 1);
  const Caixa c = captura.caixas().front();
  QCOMPARE(c.texto, QStringLiteral("Selecione a porta e a velocidade,\r\n Antes de enviar o "
                                   "Comando de alteração do Leiaute do CHEQUE!!!"));
  QCOMPARE(c.icone, QMessageBox::Information);
  QCOMPARE(c.titulo, QStringLiteral("Leiaute de Cheque"));
  QVERIFY(c.soOk);
  QVERIFY(!c.janelaVisivel);  // the reminder comes before the window
  QCOMPARE(Controle<QLabel>(f, "Lbl_retorno")->text(), QStringLiteral("Porta Fechada"));
  auto *combo = Controle<QComboBox>(f, "Combo_Banco");
  QStringList lista;
  for (int i = 0; i < combo->count(); ++i) lista << combo->itemText(i);
  QCOMPARE(lista, (QStringList{"001", "002", "001", "", "ABC"}));
  QCOMPARE(combo->currentText(), QString());
  QVERIFY(fake::Fake().chamadas.empty());  // start-up does not touch the link
}

void TstTratadores::fechaDepoisDeAbrirMantemEscolhas() {
  QVERIFY(ClicaEFecha("Opt_Com2").isEmpty());
  QVERIFY(ClicaEFecha("Opt_Velo_3").isEmpty());
  Abre(0);
  QVERIFY(ClicaEFecha("Opt_Parcial").isEmpty());
  DigitaBanco(QStringLiteral("002"));
  f_->form().DefineMaxProgresso(40);
  f_->form().DefineValueProgresso(10);
  fake::Fake().resultados["ECFCloseSerial"].push_back(-7);  // a failed close is not reported
  QVERIFY(ClicaEFecha("Cmd_Fecha").isEmpty());
  QCOMPARE(Retorno(), QStringLiteral("Porta Fechada: "));
  QVERIFY(!TresHabilitados());
  QVERIFY(Controle(*f_, "Combo_Banco")->isEnabled());
  QCOMPARE(Controle<QComboBox>(*f_, "Combo_Banco")->currentText(), QStringLiteral("002"));
  QVERIFY(Controle<QRadioButton>(*f_, "Opt_Parcial")->isChecked());
  QCOMPARE(Barra()->Value(), 10.0f);
  Abre(0);
  QVERIFY(TresHabilitados());
  QVERIFY(Controle<QRadioButton>(*f_, "Opt_Parcial")->isChecked());
  // The clicks on the real options reached their handlers: the reopen passes Com 2 at 38400.
  const auto abre = fake::Fake().De("ECFOpenSerial");
  QCOMPARE(abre.back().numeros, (std::vector<int32_t>{2, 38400, 10, 1, 1}));
}

void TstTratadores::enviarRecusado_data() {
  QTest::addColumn<QString>("opcao");  // the load option clicked first, if any
  QTest::addColumn<QString>("texto");
  QTest::addColumn<QMessageBox::Icon>("icone");
  QTest::newRow("sem tipo") << ""
                            << "Selecione um Tipo de Carga!!!" << QMessageBox::Warning;
  QTest::newRow("parcial sem banco") << "Opt_Parcial"
                                     << "Selecione um Banco!!!" << QMessageBox::Information;
}

void TstTratadores::enviarRecusado() {
  QFETCH(QString, opcao);
  QFETCH(QString, texto);
  QFETCH(QMessageBox::Icon, icone);
  Abre();
  if (!opcao.isEmpty()) QVERIFY(ClicaEFecha(qPrintable(opcao)).isEmpty());
  f_->form().DefineMaxProgresso(40);
  f_->form().DefineValueProgresso(30);
  const auto caixas = ClicaEFecha("Cmd_Enviar");
  QCOMPARE(caixas.size(), 1);
  QCOMPARE(caixas[0].texto, texto);
  QCOMPARE(caixas[0].icone, icone);
  QCOMPARE(caixas[0].titulo, kTitulo);
  QVERIFY(caixas[0].soOk);
  QCOMPARE(Barra()->Value(), 0.0f);
  QVERIFY(Quadros().isEmpty());
  QCOMPARE(Banco(), QString());
}

void TstTratadores::enviarParcial_data() {
  QTest::addColumn<QString>("banco");
  QTest::addColumn<QStringList>("quadros");
  QTest::addColumn<QString>("rotulo");
  QTest::addColumn<float>("valor");
  QTest::newRow("codigo da lista")
      << "001" << QStringList{"*38|001 AAA"} << "Alteração do Banco: 001" << 40.0f;
  QTest::newRow("texto longo com branco final")
      << "002 extra " << QStringList{"*38|002 BBB"} << "Alteração do Banco: 002 extra " << 40.0f;
  QTest::newRow("ultima linha") << "ABC" << QStringList{"*38|ABC DDD"} << "Alteração do Banco: ABC"
                                << 40.0f;
  QTest::newRow("brancos antes do codigo") << " 001" << QStringList{} << "" << 0.0f;
  QTest::newRow("outra caixa") << "abc" << QStringList{} << "" << 0.0f;
}

void TstTratadores::enviarParcial() {
  QFETCH(QString, banco);
  QFETCH(QStringList, quadros);
  QFETCH(QString, rotulo);
  QFETCH(float, valor);
  Abre();
  QVERIFY(ClicaEFecha("Opt_Parcial").isEmpty());
  DigitaBanco(banco);
  const auto caixas = ClicaEFecha("Cmd_Enviar");
  // The text went to the load run, which closes with a message of its own (whose wording for
  // a bank that matched nothing is the run's business), not refused here.
  QCOMPARE(caixas.size(), 1);
  QCOMPARE(caixas[0].titulo, kTitulo);
  QVERIFY(caixas[0].texto != QStringLiteral("Selecione um Banco!!!"));
  if (!quadros.isEmpty()) {
    QCOMPARE(caixas[0].texto, kConcluida);
    QCOMPARE(caixas[0].icone, QMessageBox::Information);
  }
  QCOMPARE(Quadros(), quadros);
  QCOMPARE(Banco(), rotulo);
  QCOMPARE(Barra()->Max(), 40.0f);
  QCOMPARE(Barra()->Value(), valor);
  QCOMPARE(Controle<QComboBox>(*f_, "Combo_Banco")->currentText(), banco);
}

void TstTratadores::botaoDesabilitadoNaoAge() {
  QVERIFY(!Controle(*f_, "Cmd_Enviar")->isEnabled());
  QVERIFY(ClicaEFecha("Cmd_Enviar").isEmpty());
  QVERIFY(ClicaEFecha("Opt_Parcial").isEmpty());
  QVERIFY(!Controle<QRadioButton>(*f_, "Opt_Parcial")->isChecked());
  QVERIFY(!Controle(*f_, "Combo_Banco")->isEnabled());
  QVERIFY(fake::Fake().chamadas.empty());
}

// Return, Enter and Space press the button that has the focus, once however long held; other
// keys do not.
void TstTratadores::teclaPressionaOBotaoComFoco_data() {
  QTest::addColumn<int>("tecla");
  QTest::addColumn<bool>("repetida");  // an auto-repeated press of a key held down
  QTest::addColumn<bool>("pressiona");
  QTest::newRow("Return") << int(Qt::Key_Return) << false << true;
  QTest::newRow("Enter do teclado numerico") << int(Qt::Key_Enter) << false << true;
  QTest::newRow("Espaco") << int(Qt::Key_Space) << false << true;
  QTest::newRow("Return repetido") << int(Qt::Key_Return) << true << false;
  QTest::newRow("letra") << int(Qt::Key_A) << false << false;
}

void TstTratadores::teclaPressionaOBotaoComFoco() {
  QFETCH(int, tecla);
  QFETCH(bool, repetida);
  QFETCH(bool, pressiona);
  auto *abre = Controle<QPushButton>(*f_, "Cmd_Abre");
  f_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(f_.get()));
  abre->setFocus();
  QVERIFY(abre->hasFocus());
  Captura captura;
  const auto k = Qt::Key(tecla);
  if (repetida) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(abre, &press);
  } else {
    QTest::keyClick(abre, k, k == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
  }
  QCOMPARE(fake::Fake().De("ECFOpenSerial").size(), size_t(pressiona ? 1 : 0));
  QCOMPARE(Retorno(), pressiona ? QStringLiteral("Porta Aberta") : QStringLiteral("Porta Fechada"));
  QVERIFY(captura.caixas().isEmpty());
}

// Carga Total, Tab (the bank box is disabled): the focus on Enviar, and Enter loads.
void TstTratadores::enterNoEnviarCarrega() {
  Abre();
  f_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(f_.get()));
  auto *total = Controle<QRadioButton>(*f_, "Opt_Total");
  QVERIFY(ClicaEFecha("Opt_Total").isEmpty());
  total->setFocus();
  QTest::keyClick(total, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), Controle(*f_, "Cmd_Enviar"));
  Captura captura;
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCOMPARE(captura.caixas().size(), 1);
  QCOMPARE(captura.caixas()[0].texto, kConcluida);
  QCOMPARE(Quadros(), kQuadrosTotal);
}

// "Erro Ao Abrir a Porta" stays the label's caption, with no box; the reason, as the command
// line gives it, is its tooltip, shown as plain text, until the next caption.
void TstTratadores::dicaDoRotuloDizOMotivo() {
  QVERIFY(ClicaEFecha("Opt_Com2").isEmpty());
  QVERIFY(ClicaEFecha("Opt_Velo_5").isEmpty());
  auto *rotulo = Controle<QLabel>(*f_, "Lbl_retorno");
  QCOMPARE(rotulo->toolTip(), QString());
  fake::Fake().resultados["ECFOpenSerial"].push_back(-3);
  QVERIFY(ClicaEFecha("Cmd_Abre").isEmpty());
  QCOMPARE(Retorno(), QStringLiteral("Erro Ao Abrir a Porta"));
  const QString motivo =
      QStringLiteral("Erro Ao Abrir a Porta: Com 2 a 115200 bit/s (ECFOpenSerial devolveu -3)");
  QCOMPARE(QTextDocumentFragment::fromHtml(rotulo->toolTip()).toPlainText(), motivo);
  // The tooltip shows when the pointer rests on the label.
  QHelpEvent ajuda(QEvent::ToolTip, rotulo->rect().center(),
                   rotulo->mapToGlobal(rotulo->rect().center()));
  QApplication::sendEvent(rotulo, &ajuda);
  QTRY_VERIFY(QToolTip::isVisible());
  QCOMPARE(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), motivo);
  QToolTip::hideText();
  // Screen readers find it, as text, as the label's description.
  QAccessibleInterface *acessivel = QAccessible::queryAccessibleInterface(rotulo);
  QVERIFY(acessivel != nullptr);
  QCOMPARE(acessivel->text(QAccessible::Description), motivo);
  Abre(0);
  QCOMPARE(Retorno(), QStringLiteral("Porta Aberta"));
  QCOMPARE(rotulo->toolTip(), QString());
  QCOMPARE(acessivel->text(QAccessible::Description), QString());
}

// A load runs on a thread of its own while the window's event loop runs: what it asks of the
// window is done on the window's thread, and meanwhile the window paints and answers (a timer
// of the window's thread fires in the middle), takes no click, key or close from the operator,
// and keeps its controls' enabled state. The work waits for the middle's checks, with a bound:
// a window whose loop did not run fails here instead of hanging.
void TstTratadores::modalNaoPrendeAJanela() {
  Abre();
  auto *fecha = Controle<QPushButton>(*f_, "Cmd_Fecha");
  auto *enviar = Controle<QPushButton>(*f_, "Cmd_Enviar");
  f_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(f_.get()));
  enviar->setFocus();
  const size_t fechamentos = fake::Fake().De("ECFCloseSerial").size();
  std::promise<void> meio;
  std::future<void> meioFeito = meio.get_future();
  bool ocupadaNoMeio = false, fechaHabilitado = false, fechou = true, pintou = false;
  int quadrosNoMeio = -1;
  QTimer::singleShot(0, f_.get(), [&] {
    ocupadaNoMeio = f_->Ocupada();
    fechaHabilitado = fecha->isEnabled();
    Clica(fecha);                             // dropped
    QTest::keyClick(enviar, Qt::Key_Return);  // dropped
    QTest::keyClick(enviar, Qt::Key_Space);   // dropped
    fecha->click();        // a press that is no input (an assistive tool's): no handler while busy
    fechou = f_->close();  // refused
    f_->repaint();
    pintou = true;
    quadrosNoMeio = static_cast<int>(Quadros().size());
    meio.set_value();
  });
  const QThread *janela = QThread::currentThread();
  const QThread *daCarga = nullptr;
  bool valor = true;
  bool esperou = false;
  f_->ExecutaModal([&] {
    daCarga = QThread::currentThread();
    esperou = meioFeito.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    f_->DefineCaption(form1::Controle::Lbl_Banco, u"Alteração do Banco: 999");
    f_->Repinta();
    valor = f_->LeValue(form1::Controle::Opt_Parcial);
  });
  QVERIFY2(esperou, "the window's event loop did not run during the work");
  QVERIFY(daCarga != nullptr && daCarga != janela);
  QVERIFY(ocupadaNoMeio);
  QVERIFY(fechaHabilitado);
  QVERIFY(pintou);
  QVERIFY(!fechou);
  QCOMPARE(quadrosNoMeio, 0);
  QVERIFY(!f_->Ocupada());
  QVERIFY(f_->isVisible());
  QCOMPARE(fake::Fake().De("ECFCloseSerial").size(), fechamentos);  // the click was not taken
  QCOMPARE(Retorno(), QStringLiteral("Porta Aberta"));
  QVERIFY(Quadros().isEmpty());  // nor the keys on Enviar
  QCOMPARE(Banco(), QStringLiteral("Alteração do Banco: 999"));
  QVERIFY(!valor);
  // Afterwards the window takes input again.
  QVERIFY(ClicaEFecha("Cmd_Fecha").isEmpty());
  QCOMPARE(Retorno(), QStringLiteral("Porta Fechada: "));
}

// What the work throws comes back to the caller on the window's thread, as does what an
// operation refuses when the work calls it.
void TstTratadores::modalDevolveAFalha() {
  try {
    f_->ExecutaModal([] { throw std::runtime_error("falhou"); });
    QFAIL("nothing thrown");
  } catch (const std::runtime_error &e) {
    QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("falhou"));
  }
  QVERIFY_THROWS_EXCEPTION(std::logic_error, f_->ExecutaModal([this] {
    f_->DefineCaption(form1::Controle::Cmd_Abre, u"não é um rótulo");
  }));
  QVERIFY(!f_->Ocupada());
  QVERIFY(ClicaEFecha("Opt_Com1").isEmpty());  // input taken again
  QVERIFY(Controle<QRadioButton>(*f_, "Opt_Com1")->isChecked());
}

// Records what Lbl_Banco and ProgressBar1 showed each time they were painted while the load
// run held the thread (before its closing message gave the event loop back).
class Pinturas : public QObject {
 public:
  Pinturas(QLabel *rotulo, BarraProgresso *barra) : rotulo_(rotulo), barra_(barra) {
    rotulo_->installEventFilter(this);
    barra_->installEventFilter(this);
  }
  QStringList rotulos;
  QList<int> valores;

 protected:
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() == QEvent::Paint && QApplication::activeModalWidget() == nullptr) {
      if (o == rotulo_ && (rotulos.isEmpty() || rotulos.back() != rotulo_->text()))
        rotulos << rotulo_->text();
      if (o == barra_ && (valores.isEmpty() || valores.back() != barra_->value()))
        valores << barra_->value();
    }
    return false;
  }

 private:
  QLabel *rotulo_;
  BarraProgresso *barra_;
};

void TstTratadores::cargaRepintaACadaMudanca() {
  // Three layouts of 99 bytes plus CR LF: n = 303, so the bar moves 65, 130, 195.
  QByteArray arquivo;
  for (const char *codigo : {"111", "222", "333"})
    arquivo += QByteArray(codigo) + QByteArray(96, 'x') + "\r\n";
  teste::PastaTemporaria::EscreveLeiaute(arquivo.toStdString());
  Abre();
  QVERIFY(ClicaEFecha("Opt_Total").isEmpty());
  QCoreApplication::processEvents();  // let pending paints out before recording
  Pinturas pinturas(Controle<QLabel>(*f_, "Lbl_Banco"), Barra());
  const auto caixas = ClicaEFecha("Cmd_Enviar");
  QCOMPARE(caixas.size(), 1);
  QCOMPARE(pinturas.rotulos, (QStringList{"Alteração do Banco: 111", "Alteração do Banco: 222",
                                          "Alteração do Banco: 333"}));
  QCOMPARE(pinturas.valores, (QList<int>{0, 65, 130, 195}));
  QCOMPARE(Barra()->maximum(), 303);
}

// Closing the window runs Form_Unload: the link is closed, and its failure shows nothing. When
// Form_Unload closes and what it shows are tst_form1's cases.
void TstTratadores::fecharAJanelaDescarrega() {
  Abre();
  fake::Fake().resultados["ECFCloseSerial"].push_back(-9);
  Captura captura;
  QVERIFY(f_->close());
  QVERIFY(!f_->isVisible());
  QVERIFY(captura.caixas().isEmpty());
  QCOMPARE(fake::Fake().De("ECFCloseSerial").size(), size_t(1));
}

void TstTratadores::falhaDepoisDoInicioNaoEncerra() {
  Abre();
  QVERIFY(ClicaEFecha("Opt_Total").isEmpty());
  f_->form().DefineMaxProgresso(40);
  f_->form().DefineValueProgresso(40);
  teste::PastaTemporaria::ApagaLeiaute();
  auto caixas = ClicaEFecha("Cmd_Enviar");
  QCOMPARE(caixas.size(), 1);
  QCOMPARE(caixas[0].icone, QMessageBox::Critical);
  QCOMPARE(caixas[0].titulo, kTitulo);
  QVERIFY(caixas[0].soOk);
  QVERIFY2(caixas[0].texto.startsWith(QStringLiteral("Arquivo não encontrado: LEIAUTE.TXT")),
           qPrintable(caixas[0].texto));
  // The window stays as the failure left it: the bar was reset, nothing was sent.
  QVERIFY(f_->isVisible());
  QCOMPARE(Barra()->Value(), 0.0f);
  QVERIFY(Quadros().isEmpty());
  QCOMPARE(Retorno(), QStringLiteral("Porta Aberta"));
  // The operator puts the file back and tries again.
  teste::PastaTemporaria::EscreveLeiaute(kLeiaute.toStdString());
  caixas = ClicaEFecha("Cmd_Enviar");
  QCOMPARE(caixas.size(), 1);
  QCOMPARE(caixas[0].texto, kConcluida);
  QCOMPARE(Quadros(), kQuadrosTotal);
}

void TstTratadores::falhaNoInicioEncerraComStatus1() {
  f_.reset();
  teste::PastaTemporaria::ApagaLeiaute();
  Captura captura;
  QCOMPARE(Executa(), 1);
  QCOMPARE(captura.caixas().size(), 1);  // the report, and no reminder
  const Caixa c = captura.caixas().front();
  QCOMPARE(c.icone, QMessageBox::Critical);
  QCOMPARE(c.titulo, kTitulo);
  QVERIFY2(c.texto.contains(QStringLiteral("LEIAUTE.TXT")), qPrintable(c.texto));
  QVERIFY(!c.janelaVisivel);
  QVERIFY(fake::Fake().chamadas.empty());
}

void TstTratadores::programaCompleto() {
  f_.reset();
  Captura captura;
  // Once the window is up, the operator closes it.
  QTimer fechar;
  QObject::connect(&fechar, &QTimer::timeout, [] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("Form1") && w->isVisible()) w->close();
  });
  fechar.start(5);
  QCOMPARE(Executa(), 0);
  QCOMPARE(captura.caixas().size(), 1);
  QCOMPARE(captura.caixas().front().titulo, QStringLiteral("Leiaute de Cheque"));
  QCOMPARE(fake::Fake().De("ECFCloseSerial").size(), size_t(1));  // Form_Unload
}

QTEST_MAIN(TstTratadores)
#include "tst_tratadores.moc"
