// The window as it is created: its 26 controls, their places, captions, order and states, and
// the view operations carried out on them.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>

#include "tests/window/apoio.h"
#include "window/barra_progresso.h"
#include "window/form1.h"

class TstDescricao : public QObject {
  Q_OBJECT

 private:
  template <class T = QWidget>
  T *C(Form1 &f, const char *nome) {
    return apoio::Controle<T>(f, nome);
  }

 private slots:
  void controle_data();
  void controle();
  void vinteESeisControlesTabSemLacunas();
  void janela();
  void icone();
  void estadoInicial();
  void frenteAtras();
  void focoETab();
  void gruposIndependentes();
  void redimensionarNaoMoveControles();
  void textoDoBancoInalterado_data();
  void textoDoBancoInalterado();
  void addItemNaOrdemSemMudarOTexto();
  void habilitarBancoMantemTextoELista();
  void captionMantemBrancoFinal();
  void barraGuardaFloatEMostraArredondado_data();
  void barraGuardaFloatEMostraArredondado();
  void barraComMaxZeroFicaVazia();
  void barraRecusaValorForaDaFaixa_data();
  void barraRecusaValorForaDaFaixa();
};

void TstDescricao::controle_data() {
  QTest::addColumn<QString>("tipo");
  QTest::addColumn<QString>("container");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QRect>("twips");
  QTest::addColumn<int>("tab");
  QTest::addColumn<bool>("habilitado");
  auto linha = [](const char *nome, const char *tipo, const char *cont, const char *cap, int l,
                  int t, int w, int h, int tab, bool hab) {
    QTest::newRow(nome) << QString::fromUtf8(tipo) << QString::fromUtf8(cont)
                        << QString::fromUtf8(cap) << QRect(l, t, w, h) << tab << hab;
  };
  linha("Cmd_Fecha", "QPushButton", "Form1", "Fecha Porta", 5760, 1080, 1455, 375, 25, true);
  linha("Frame4", "QGroupBox", "Form1", "Velocidade", 240, 960, 5175, 615, 19, true);
  linha("Opt_Velo_5", "QRadioButton", "Frame4", "115200", 3960, 240, 855, 195, 24, true);
  linha("Opt_Velo_4", "QRadioButton", "Frame4", "57600", 3000, 240, 855, 195, 23, true);
  linha("Opt_Velo_3", "QRadioButton", "Frame4", "38400", 2040, 240, 855, 195, 22, true);
  linha("Opt_Velo_2", "QRadioButton", "Frame4", "19200", 1080, 240, 855, 195, 21, true);
  linha("Opt_Velo_1", "QRadioButton", "Frame4", "9600", 120, 240, 735, 195, 20, true);
  linha("Frame3", "QGroupBox", "Form1", "Porta Serial ", 240, 240, 5175, 615, 13, true);
  linha("Opt_Com5", "QRadioButton", "Frame3", "Com 5", 3960, 240, 855, 195, 18, true);
  linha("Opt_Com4", "QRadioButton", "Frame3", "Com 4", 3000, 240, 855, 195, 17, true);
  linha("Opt_Com3", "QRadioButton", "Frame3", "Com 3", 2040, 240, 855, 195, 16, true);
  linha("Opt_Com2", "QRadioButton", "Frame3", "Com 2", 1080, 240, 855, 195, 15, true);
  linha("Opt_Com1", "QRadioButton", "Frame3", "Com 1", 120, 240, 855, 195, 14, true);
  linha("ProgressBar1", "QProgressBar", "Form1", "", 4200, 3600, 3495, 375, 11, true);
  linha("Frame2", "QGroupBox", "Form1", "Alterar Leiaute", 240, 1800, 3495, 2175, 2, true);
  linha("Cmd_Enviar", "QPushButton", "Frame2", "Enviar", 1800, 1200, 1335, 495, 6, false);
  linha("Combo_Banco", "QComboBox", "Frame2", "", 1560, 360, 1815, 315, 5, false);
  linha("Opt_Total", "QRadioButton", "Frame2", "Carga Total", 120, 1200, 1575, 495, 4, false);
  linha("Opt_Parcial", "QRadioButton", "Frame2", "Carga Parcial", 120, 360, 1575, 375, 3, false);
  linha("Frame1", "QGroupBox", "Form1", "Inicialização", 5520, 240, 1935, 1335, 0, true);
  linha("Cmd_Abre", "QPushButton", "Frame1", "Abre Porta", 240, 240, 1455, 375, 1, true);
  linha("Label3", "QLabel", "Form1", "Progresso da Operação:", 4200, 3360, 2295, 255, 12, true);
  linha("Label2", "QLabel", "Form1", "Código do banco:", 4200, 2520, 1455, 255, 10, true);
  linha("Label1", "QLabel", "Form1", "Retorno do ECF:", 4200, 1800, 1455, 255, 9, true);
  linha("Lbl_Banco", "QLabel", "Form1", "", 4200, 2760, 3495, 255, 8, true);
  linha("Lbl_retorno", "QLabel", "Form1", "", 4200, 2040, 3495, 255, 7, true);
}

void TstDescricao::controle() {
  QFETCH(QString, tipo);
  QFETCH(QString, container);
  QFETCH(QString, caption);
  QFETCH(QRect, twips);
  QFETCH(int, tab);
  QFETCH(bool, habilitado);
  Form1 f;
  QWidget *w = C(f, QTest::currentDataTag());
  QVERIFY2(w->inherits(tipo.toLatin1()), w->metaObject()->className());
  QCOMPARE(w->parentWidget()->objectName(), container);
  QString texto;
  if (auto *b = qobject_cast<QAbstractButton *>(w)) texto = b->text();
  if (auto *g = qobject_cast<QGroupBox *>(w)) texto = g->title();
  if (auto *l = qobject_cast<QLabel *>(w)) texto = l->text();
  if (auto *c = qobject_cast<QComboBox *>(w)) texto = c->currentText();
  QCOMPARE(texto, caption);
  // Every place and size of the description is a whole number of pixels at 15 twips each.
  QCOMPARE(w->geometry(),
           QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
  QCOMPARE(w->property("TabIndex").toInt(), tab);
  QCOMPARE(w->isEnabled(), habilitado);
  f.show();
  QVERIFY(w->isVisible());
}

void TstDescricao::vinteESeisControlesTabSemLacunas() {
  Form1 f;
  const auto todos = f.findChildren<QWidget *>();
  QSet<int> tabs;
  int controles = 0;
  for (QWidget *w : todos) {
    if (!w->property("TabIndex").isValid()) continue;
    ++controles;
    tabs.insert(w->property("TabIndex").toInt());
  }
  QCOMPARE(controles, 26);
  QCOMPARE(tabs.size(), 26);
  for (int i = 0; i < 26; ++i) QVERIFY2(tabs.contains(i), qPrintable(QString::number(i)));
}

void TstDescricao::janela() {
  Form1 f;
  QCOMPARE(f.objectName(), QStringLiteral("Form1"));
  QCOMPARE(f.windowTitle(), QStringLiteral("Alteração dos Leiautes de Cheque"));
  QCOMPARE(f.size(), QSize(7770 / 15, 4335 / 15));
  const Qt::WindowFlags flags = f.windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));  // else Qt adds the default buttons back
  QVERIFY(f.minimumSize() != f.maximumSize());       // the border stays resizable
  QVERIFY(f.findChild<QMenuBar *>() == nullptr);
}

void TstDescricao::icone() {
  Form1 f;
  const QIcon icone = f.windowIcon();
  QVERIFY(icone.availableSizes().contains(QSize(32, 32)));
  const QImage img = icone.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
  QCOMPARE(img.size(), QSize(32, 32));
  QSet<QRgb> cores;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) cores.insert(img.pixel(x, y));
  QVERIFY2(cores.size() >= 2 && cores.size() <= 16, qPrintable(QString::number(cores.size())));
}

void TstDescricao::estadoInicial() {
  Form1 f;
  QCOMPARE(f.PortaSerial, 0);
  QCOMPARE(f.VelocidadeSerial, 0);
  QCOMPARE(f.RetornoAbre, int16_t(0));
  for (QRadioButton *o : f.findChildren<QRadioButton *>())
    QVERIFY2(!o->isChecked(), qPrintable(o->objectName()));
  for (QPushButton *b : f.findChildren<QPushButton *>()) {
    QVERIFY(!b->isDefault());
    QVERIFY(!b->autoDefault());
  }
  auto *combo = C<QComboBox>(f, "Combo_Banco");
  QVERIFY(combo->isEditable());
  QCOMPARE(combo->count(), 0);
  QCOMPARE(combo->currentText(), QString());
  auto *barra = C<BarraProgresso>(f, "ProgressBar1");
  QCOMPARE(barra->minimum(), 0);
  QCOMPARE(barra->value(), 0);
  QCOMPARE(barra->Value(), 0.0f);
  // Opaque backgrounds: E0E0E0, and the colour of an active title bar's text.
  auto *retorno = C<QLabel>(f, "Lbl_retorno");
  auto *banco = C<QLabel>(f, "Lbl_Banco");
  QVERIFY(retorno->autoFillBackground());
  QVERIFY(banco->autoFillBackground());
  QCOMPARE(retorno->palette().color(retorno->backgroundRole()), QColor(0xE0, 0xE0, 0xE0));
  QCOMPARE(banco->palette().color(banco->backgroundRole()),
           QApplication::palette().color(QPalette::Active, QPalette::HighlightedText));
  // The caption labels keep the default, see-through background.
  QVERIFY(!C<QLabel>(f, "Label1")->autoFillBackground());
}

void TstDescricao::frenteAtras() {
  Form1 f;
  // Cmd_Fecha lies on the window over Frame1, and is drawn in front of it.
  const QPoint fecha = C(f, "Cmd_Fecha")->geometry().center();
  QCOMPARE(f.childAt(fecha), C(f, "Cmd_Fecha"));
  // Combo_Banco is drawn in front of Opt_Parcial, whose rectangle reaches under it.
  QWidget *frame2 = C(f, "Frame2");
  const QRect parcial = C(f, "Opt_Parcial")->geometry();
  const QRect combo = C(f, "Combo_Banco")->geometry();
  const QRect comum = parcial.intersected(combo);
  QVERIFY(!comum.isEmpty());
  QWidget *naFrente = frame2->childAt(comum.center());
  QVERIFY(naFrente == C(f, "Combo_Banco") || C(f, "Combo_Banco")->isAncestorOf(naFrente));
}

void TstDescricao::focoETab() {
  Form1 f;
  f.show();
  f.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&f));
  QCOMPARE(QApplication::focusWidget(), C(f, "Cmd_Abre"));
  // Tab passes over the four disabled controls of "Alterar Leiaute" and the controls that
  // take no focus, in tab index order.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), C(f, "Opt_Com1"));
}

void TstDescricao::gruposIndependentes() {
  Form1 f;
  f.DefineEnabled(vista::Controle::Opt_Total, true);
  f.show();
  QVERIFY(QTest::qWaitForWindowExposed(&f));
  apoio::Clica(C<QRadioButton>(f, "Opt_Com1"));
  apoio::Clica(C<QRadioButton>(f, "Opt_Velo_2"));
  apoio::Clica(C<QRadioButton>(f, "Opt_Total"));
  QVERIFY(C<QRadioButton>(f, "Opt_Com1")->isChecked());
  QVERIFY(C<QRadioButton>(f, "Opt_Velo_2")->isChecked());
  QVERIFY(C<QRadioButton>(f, "Opt_Total")->isChecked());
  apoio::Clica(C<QRadioButton>(f, "Opt_Com3"));
  QVERIFY(!C<QRadioButton>(f, "Opt_Com1")->isChecked());
  QVERIFY(C<QRadioButton>(f, "Opt_Com3")->isChecked());
  QVERIFY(C<QRadioButton>(f, "Opt_Velo_2")->isChecked());
  QVERIFY(C<QRadioButton>(f, "Opt_Total")->isChecked());
  apoio::Clica(C<QRadioButton>(f, "Opt_Velo_5"));
  QVERIFY(!C<QRadioButton>(f, "Opt_Velo_2")->isChecked());
  QVERIFY(C<QRadioButton>(f, "Opt_Com3")->isChecked());
  QVERIFY(C<QRadioButton>(f, "Opt_Total")->isChecked());
}

void TstDescricao::redimensionarNaoMoveControles() {
  Form1 f;
  f.show();
  QVERIFY(QTest::qWaitForWindowExposed(&f));
  QHash<QString, QRect> antes;
  for (QWidget *w : f.findChildren<QWidget *>())
    if (w->property("TabIndex").isValid()) antes.insert(w->objectName(), w->geometry());
  f.resize(900, 600);
  QCOMPARE(f.size(), QSize(900, 600));
  f.resize(300, 200);
  for (auto it = antes.cbegin(); it != antes.cend(); ++it)
    QCOMPARE(C(f, qPrintable(it.key()))->geometry(), it.value());
}

void TstDescricao::textoDoBancoInalterado_data() {
  QTest::addColumn<QString>("digitado");
  QTest::newRow("codigo da lista") << QStringLiteral("002");
  QTest::newRow("brancos") << QStringLiteral("   ");
  QTest::newRow("brancos em volta") << QStringLiteral(" 001 ");
  QTest::newRow("fora da lista") << QStringLiteral("999");
  QTest::newRow("maiusculas de outro") << QStringLiteral("abc");  // the list holds "ABC"
  QTest::newRow("prefixo") << QStringLiteral("0");  // nothing may complete it to "001"
  QTest::newRow("acentos") << QStringLiteral("Ção");
}

void TstDescricao::textoDoBancoInalterado() {
  QFETCH(QString, digitado);
  Form1 f;
  for (const char16_t *c : {u"001", u"002", u"ABC"}) f.AddItemBanco(c);
  f.DefineEnabled(vista::Controle::Combo_Banco, true);
  f.DefineEnabled(vista::Controle::Cmd_Enviar, true);
  f.show();
  f.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&f));
  auto *combo = C<QComboBox>(f, "Combo_Banco");
  combo->setFocus();
  QTRY_VERIFY(combo->hasFocus());
  apoio::Digita(combo->lineEdit(), digitado);
  // The field loses the focus, as when the operator goes to "Enviar".
  C(f, "Cmd_Enviar")->setFocus();
  QTRY_VERIFY(!combo->hasFocus());
  QCOMPARE(QString::fromStdU16String(f.LeTextoBanco()), digitado);
  QCOMPARE(combo->count(), 3);  // typed text does not join the list
}

void TstDescricao::addItemNaOrdemSemMudarOTexto() {
  Form1 f;
  for (const char16_t *c : {u"237", u"", u"001", u"237"}) f.AddItemBanco(c);
  auto *combo = C<QComboBox>(f, "Combo_Banco");
  QStringList lista;
  for (int i = 0; i < combo->count(); ++i) lista << combo->itemText(i);
  QCOMPARE(lista, (QStringList{"237", "", "001", "237"}));
  QCOMPARE(QString::fromStdU16String(f.LeTextoBanco()), QString());
}

void TstDescricao::habilitarBancoMantemTextoELista() {
  Form1 f;
  f.AddItemBanco(u"001");
  f.AddItemBanco(u"002");
  auto *combo = C<QComboBox>(f, "Combo_Banco");
  combo->setCurrentIndex(1);
  f.DefineEnabled(vista::Controle::Combo_Banco, true);
  QVERIFY(combo->isEnabled());
  f.DefineEnabled(vista::Controle::Combo_Banco, false);
  QVERIFY(!combo->isEnabled());
  QCOMPARE(QString::fromStdU16String(f.LeTextoBanco()), QStringLiteral("002"));
  QCOMPARE(combo->count(), 2);
}

void TstDescricao::captionMantemBrancoFinal() {
  Form1 f;
  f.DefineCaption(vista::Rotulo::Lbl_retorno, u"Porta Fechada: ");
  f.DefineCaption(vista::Rotulo::Lbl_Banco, u"Alteração do Banco: 001");
  QCOMPARE(C<QLabel>(f, "Lbl_retorno")->text(), QStringLiteral("Porta Fechada: "));
  QCOMPARE(C<QLabel>(f, "Lbl_Banco")->text(), QStringLiteral("Alteração do Banco: 001"));
}

void TstDescricao::barraGuardaFloatEMostraArredondado_data() {
  QTest::addColumn<float>("maximo");
  QTest::addColumn<float>("valor");
  QTest::addColumn<int>("mostrado");
  QTest::newRow("terco de 1000") << 1000.0f << 1000.0f / 3.0f << 333;
  QTest::newRow("quarto de 1000") << 1000.0f << 250.0f << 250;
  QTest::newRow("terco de 1001 arredonda para cima") << 1001.0f << 1001.0f / 3.0f << 334;
  QTest::newRow("cheio") << 32767.0f << 32767.0f << 32767;
  QTest::newRow("zero") << 200.0f << 0.0f << 0;
}

void TstDescricao::barraGuardaFloatEMostraArredondado() {
  QFETCH(float, maximo);
  QFETCH(float, valor);
  QFETCH(int, mostrado);
  Form1 f;
  f.DefineMaxProgresso(maximo);
  f.DefineValueProgresso(valor);
  auto *barra = C<BarraProgresso>(f, "ProgressBar1");
  QCOMPARE(barra->Max(), maximo);
  QCOMPARE(barra->Value(), valor);  // exactly the single-precision value handed
  QCOMPARE(barra->maximum(), qRound(maximo));
  QCOMPARE(barra->value(), mostrado);
  QCOMPARE(barra->minimum(), 0);
}

void TstDescricao::barraComMaxZeroFicaVazia() {
  Form1 f;
  f.DefineValueProgresso(50);
  f.DefineMaxProgresso(0);
  f.DefineValueProgresso(0);
  auto *barra = C<BarraProgresso>(f, "ProgressBar1");
  QCOMPARE(barra->Max(), 0.0f);
  // A range of 0..0 is QProgressBar's busy animation; an empty file must not look like work.
  QVERIFY(barra->maximum() > barra->minimum());
  QCOMPARE(barra->value(), barra->minimum());
}

void TstDescricao::barraRecusaValorForaDaFaixa_data() {
  QTest::addColumn<float>("valor");
  QTest::newRow("acima do maximo") << 100.5f;
  QTest::newRow("negativo") << -1.0f;
  QTest::newRow("nao numero") << std::numeric_limits<float>::quiet_NaN();
}

void TstDescricao::barraRecusaValorForaDaFaixa() {
  QFETCH(float, valor);
  Form1 f;
  f.DefineMaxProgresso(100);
  f.DefineValueProgresso(40);
  QVERIFY_THROWS_EXCEPTION(std::out_of_range, f.DefineValueProgresso(valor));
  QCOMPARE(C<BarraProgresso>(f, "ProgressBar1")->Value(), 40.0f);  // left as it was
}

QTEST_MAIN(TstDescricao)
#include "tst_descricao.moc"
