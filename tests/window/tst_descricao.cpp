// The window as it is created: its 26 controls, their places, captions, order and states, and
// the view operations carried out on them.
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <stdexcept>
#include <string>

#include "caminhos.h"
#include "tests/support/operador_qt.h"
#include "window/descricao.h"
#include "window/qt/barra_progresso.h"
#include "window/qt/janela_qt.h"

using janela_qt::BarraProgresso;
using janela_qt::JanelaQt;
using teste::Controle;

// A Qt Test case: each private slot runs as one test, and a slot named X_data supplies the rows
// that X runs once each, under the row's tag.
class TstDescricao : public QObject {
  Q_OBJECT

 private slots:
  void tabelaEDescricao();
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
  void textoMostradoComoDado_data();
  void textoMostradoComoDado();
  void legendaMostraEComercial_data();
  void legendaMostraEComercial();
  void legendasInteiras_data();
  void legendasInteiras();
  void molduraPassaAcimaDosControles_data();
  void molduraPassaAcimaDosControles();
};

namespace {

// The first and last columns of `regiao` in an image that hold ink: a pixel clearly unlike the
// background of its row, the grey most common in the row. {-1, -1} when there is none.
struct Colunas {
  // -1 in primeira means no ink was found.
  int primeira = -1, ultima = -1;
  // With primeira 10 and ultima 19 the width is 10; with no ink it is 0, not the 1 the formula
  // would give.
  int largura() const { return primeira < 0 ? 0 : ultima - primeira + 1; }
};

Colunas ColunasTinta(const QImage &imagem, QRect regiao) {
  // Clipping keeps pixel() inside the image; a region wholly outside gives an empty rectangle, the
  // loops do not run, and the result stays {-1, -1}.
  regiao = regiao.intersected(imagem.rect());
  Colunas c;
  for (int y = regiao.top(); y <= regiao.bottom(); ++y) {
    // A count of each grey level in the row, so its background can be taken as the most frequent
    // one.
    QHash<int, int> vezes;
    for (int x = regiao.left(); x <= regiao.right(); ++x) ++vezes[qGray(imagem.pixel(x, y))];
    int fundo = 0;
    // fundo starts at 0, and value() answers 0 for a grey that is absent, so any counted grey can
    // replace it; on a tie the one met first in the hash's order stays.
    for (auto it = vezes.cbegin(); it != vezes.cend(); ++it)
      if (it.value() > vezes.value(fundo)) fundo = it.key();
    for (int x = regiao.left(); x <= regiao.right(); ++x) {
      // A pixel within 64 grey levels of the background counts as background. With background 240,
      // a pixel at 200 is skipped and one at 100 is ink.
      if (qAbs(qGray(imagem.pixel(x, y)) - fundo) < 64) continue;
      // Columns are merged over all rows, so the result spans the ink of the whole region, not of
      // one line.
      if (c.primeira < 0 || x < c.primeira) c.primeira = x;
      if (x > c.ultima) c.ultima = x;
    }
  }
  return c;
}

// A line of the table of controls (controles.tsv, the Win32 window's driver's too).
struct Linha {
  QString nome, tipo, container, caption;
  QRect twips;
  int tab = 0;
  bool habilitado = false;
  QString fundo;  // hex, empty for none
};

QList<Linha> Tabela() {
  // qFatal stops the whole run: no row-driven test can run without the table.
  QFile f(QString::fromUtf8(caminho::kControlesTsv));
  if (!f.open(QIODevice::ReadOnly)) qFatal("%s cannot be read", caminho::kControlesTsv);
  QList<Linha> linhas;
  for (const QString &texto : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
    // Blank lines are skipped, including the one after a final newline, and so are lines starting
    // with '#'.
    if (texto.isEmpty() || texto.startsWith(QLatin1Char('#'))) continue;
    QStringList c = texto.split(QLatin1Char('\t'));
    if (c.size() != 11) qFatal("controles.tsv: not 11 columns: %s", qPrintable(texto));
    for (QString &campo : c)
      if (campo == QLatin1String("-")) campo.clear();
    // Columns in order: name, kind, container, caption, left, top, width and height in twips, tab
    // index, enabled (only "1" is true), and background.
    linhas.append({c[0], c[1], c[2], c[3],
                   QRect(c[4].toInt(), c[5].toInt(), c[6].toInt(), c[7].toInt()), c[8].toInt(),
                   c[9] == QLatin1String("1"), c[10]});
  }
  return linhas;
}

// The Qt class that shows a kind of control of the table.
const char *ClasseQt(const QString &tipo) {
  // Built once on the first call and keyed by the kind names the table uses.
  static const QHash<QString, const char *> classes = {
      {QStringLiteral("Botao"), "QPushButton"},  {QStringLiteral("Moldura"), "QGroupBox"},
      {QStringLiteral("Opcao"), "QRadioButton"}, {QStringLiteral("Combo"), "QComboBox"},
      {QStringLiteral("Barra"), "QProgressBar"}, {QStringLiteral("Rotulo"), "QLabel"}};
  // An unknown kind stops the run instead of returning a null class name.
  if (!classes.contains(tipo)) qFatal("controles.tsv: unknown kind %s", qPrintable(tipo));
  return classes.value(tipo);
}

QString NomeDoTipo(form1::Tipo tipo) {
  switch (tipo) {
    case form1::Tipo::Botao:
      return QStringLiteral("Botao");
    case form1::Tipo::Moldura:
      return QStringLiteral("Moldura");
    case form1::Tipo::Opcao:
      return QStringLiteral("Opcao");
    case form1::Tipo::Combo:
      return QStringLiteral("Combo");
    case form1::Tipo::Barra:
      return QStringLiteral("Barra");
    case form1::Tipo::Rotulo:
      return QStringLiteral("Rotulo");
  }
  // Reached only for a value outside the listed kinds; the empty name then fails the comparison
  // with the table.
  return {};
}

// Where a frame's style places its line and its caption.
struct Moldura {
  QRect linha, titulo, conteudo;
};

Moldura GeometriaMoldura(QGroupBox *g) {
  // The option is filled as the group box is painted, so the style lays out the same frame and
  // caption as on screen.
  QStyleOptionGroupBox o;
  o.initFrom(g);
  o.text = g->title();
  o.textAlignment = g->alignment();
  o.lineWidth = 1;
  o.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  const QStyle *s = g->style();
  // Frame line, caption and contents areas, all in the group box's own coordinates.
  return {s->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxFrame, g),
          s->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, g),
          s->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxContents, g)};
}

// The part of a control where its caption is drawn.
QRect AreaDaLegenda(QWidget *w) {
  if (auto *g = qobject_cast<QGroupBox *>(w)) return GeometriaMoldura(g).titulo;
  if (auto *o = qobject_cast<QRadioButton *>(w)) {
    QStyleOptionButton opcao;
    opcao.initFrom(o);
    opcao.text = o->text();
    // The contents rectangle leaves out the round indicator, so only the caption's ink is
    // measured.
    return o->style()->subElementRect(QStyle::SE_RadioButtonContents, &opcao, o);
  }
  // The 4-pixel inset keeps the button's bevel out of the ink count.
  if (qobject_cast<QPushButton *>(w) != nullptr) return w->rect().adjusted(4, 4, -4, -4);
  return w->rect();
}

QString Legenda(QWidget *w) {
  if (auto *g = qobject_cast<QGroupBox *>(w)) return g->title();
  if (auto *b = qobject_cast<QAbstractButton *>(w)) return b->text();
  // Anything that is not a frame or a button is taken to be a label.
  return qobject_cast<QLabel *>(w)->text();
}

}  // namespace

// The table and the description agree line for line, in the description's order, the
// backgrounds too: what the table says of the window is what every toolkit is given.
void TstDescricao::tabelaEDescricao() {
  const QList<Linha> tabela = Tabela();
  QCOMPARE(tabela.size(), static_cast<qsizetype>(form1::kControles.size()));
  for (qsizetype i = 0; i < tabela.size(); ++i) {
    const Linha &t = tabela[i];
    const form1::DescricaoControle &d = form1::kControles[static_cast<size_t>(i)];
    QCOMPARE(QString::fromUtf8(d.nome), t.nome);
    QCOMPARE(NomeDoTipo(d.tipo), t.tipo);
    QCOMPARE(d.container == form1::Controle::Form1
                 ? QStringLiteral("Form1")
                 : QString::fromUtf8(form1::Descricao(d.container).nome),
             t.container);
    QCOMPARE(QString::fromUtf16(d.caption), t.caption);
    QCOMPARE(QRect(d.left, d.top, d.width, d.height), t.twips);
    QCOMPARE(d.tabIndex, t.tab);
    QCOMPARE(d.enabled, t.habilitado);
    // The background is compared as 8 upper-case hex digits, e.g. 0xE0E0E0 gives "00E0E0E0"; no
    // background gives an empty string, matching "-" in the table.
    QCOMPARE(
        d.fundo ? QStringLiteral("%1").arg(*d.fundo, 8, 16, QLatin1Char('0')).toUpper() : QString(),
        t.fundo);
  }
}

void TstDescricao::controle_data() {
  QTest::addColumn<QString>("tipo");
  QTest::addColumn<QString>("container");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QRect>("twips");
  QTest::addColumn<int>("tab");
  QTest::addColumn<bool>("habilitado");
  // Each row is tagged with the control's name, which controle() uses to look the widget up.
  for (const Linha &l : Tabela())
    QTest::newRow(qPrintable(l.nome)) << QString::fromLatin1(ClasseQt(l.tipo)) << l.container
                                      << l.caption << l.twips << l.tab << l.habilitado;
}

void TstDescricao::controle() {
  QFETCH(QString, tipo);
  QFETCH(QString, container);
  QFETCH(QString, caption);
  QFETCH(QRect, twips);
  QFETCH(int, tab);
  QFETCH(bool, habilitado);
  JanelaQt f;
  QWidget *w = Controle(f, QTest::currentDataTag());
  // inherits() also accepts subclasses, so a control drawn by a class derived from the table's Qt
  // class still passes.
  QVERIFY2(w->inherits(tipo.toLatin1()), w->metaObject()->className());
  // A control placed directly on the window has the window as its parent, whose objectName is
  // "Form1".
  QCOMPARE(w->parentWidget()->objectName(), container);
  QString texto;
  if (auto *b = qobject_cast<QAbstractButton *>(w)) texto = b->text();
  if (auto *g = qobject_cast<QGroupBox *>(w)) texto = g->title();
  if (auto *l = qobject_cast<QLabel *>(w)) texto = l->text();
  // For the bank combo the caption column is compared with the text it shows.
  if (auto *c = qobject_cast<QComboBox *>(w)) texto = c->currentText();
  QCOMPARE(texto, caption);
  // Every place and size of the description is a whole number of pixels at 15 twips each.
  QCOMPARE(w->geometry(),
           QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
  // TabIndex is a dynamic property that the window sets on each of its controls.
  QCOMPARE(w->property("TabIndex").toInt(), tab);
  QCOMPARE(w->isEnabled(), habilitado);
  // isVisible() is false before show(), so visibility is checked only afterwards.
  f.show();
  QVERIFY(w->isVisible());
}

void TstDescricao::vinteESeisControlesTabSemLacunas() {
  JanelaQt f;
  const auto todos = f.findChildren<QWidget *>();
  QSet<int> tabs;
  int controles = 0;
  for (QWidget *w : todos) {
    // Children without the TabIndex property are not counted as controls.
    if (!w->property("TabIndex").isValid()) continue;
    ++controles;
    tabs.insert(w->property("TabIndex").toInt());
  }
  QCOMPARE(controles, 26);
  QCOMPARE(tabs.size(), 26);
  // 26 distinct indexes that include every number from 0 to 25 means each index appears exactly
  // once, with no gap.
  for (int i = 0; i < 26; ++i) QVERIFY2(tabs.contains(i), qPrintable(QString::number(i)));
}

void TstDescricao::janela() {
  JanelaQt f;
  QCOMPARE(f.objectName(), QStringLiteral("Form1"));
  QCOMPARE(f.windowTitle(), QStringLiteral("Alteração dos Leiautes de Cheque"));
  // 7770 by 4335 twips is 518 by 289 pixels.
  QCOMPARE(f.size(), QSize(7770 / 15, 4335 / 15));
  const Qt::WindowFlags flags = f.windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));  // else Qt adds the default buttons back
  // Equal minimum and maximum sizes would fix the window's size.
  QVERIFY(f.minimumSize() != f.maximumSize());       // the border stays resizable
  QVERIFY(f.findChild<QMenuBar *>() == nullptr);
}

void TstDescricao::icone() {
  JanelaQt f;
  const QIcon icone = f.windowIcon();
  QVERIFY(icone.availableSizes().contains(QSize(32, 32)));
  const QImage img = icone.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
  QCOMPARE(img.size(), QSize(32, 32));
  QSet<QRgb> cores;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) cores.insert(img.pixel(x, y));
  // The 32-pixel image uses between 2 and 16 distinct colours.
  QVERIFY2(cores.size() >= 2 && cores.size() <= 16, qPrintable(QString::number(cores.size())));
}

void TstDescricao::estadoInicial() {
  JanelaQt f;
  QCOMPARE(f.form().PortaSerial, 0);
  QCOMPARE(f.form().VelocidadeSerial, 0);
  QCOMPARE(f.form().RetornoAbre, int16_t(0));
  for (QRadioButton *o : f.findChildren<QRadioButton *>())
    QVERIFY2(!o->isChecked(), qPrintable(o->objectName()));
  for (QPushButton *b : f.findChildren<QPushButton *>()) {
    QVERIFY(!b->isDefault());
    QVERIFY(!b->autoDefault());
  }
  auto *combo = Controle<QComboBox>(f, "Combo_Banco");
  QVERIFY(combo->isEditable());
  QCOMPARE(combo->count(), 0);
  QCOMPARE(combo->currentText(), QString());
  auto *barra = Controle<BarraProgresso>(f, "ProgressBar1");
  QCOMPARE(barra->minimum(), 0);
  QCOMPARE(barra->value(), 0);
  // The bar keeps its own float Value() beside QProgressBar's integer value(), and both start at
  // zero.
  QCOMPARE(barra->Value(), 0.0f);
  // Opaque backgrounds: E0E0E0, and the colour of an active title bar's text.
  auto *retorno = Controle<QLabel>(f, "Lbl_retorno");
  auto *banco = Controle<QLabel>(f, "Lbl_Banco");
  QVERIFY(retorno->autoFillBackground());
  QVERIFY(banco->autoFillBackground());
  // The label's fill uses its background role, so the palette colour checked is the one actually
  // painted.
  QCOMPARE(retorno->palette().color(retorno->backgroundRole()), QColor(0xE0, 0xE0, 0xE0));
  QCOMPARE(banco->palette().color(banco->backgroundRole()),
           QApplication::palette().color(QPalette::Active, QPalette::HighlightedText));
  // The caption labels keep the default, see-through background.
  QVERIFY(!Controle<QLabel>(f, "Label1")->autoFillBackground());
}

void TstDescricao::frenteAtras() {
  JanelaQt f;
  // Cmd_Fecha lies on the window over Frame1, and is drawn in front of it.
  const QPoint fecha = Controle(f, "Cmd_Fecha")->geometry().center();
  // childAt() returns the topmost child at the point, so Frame1 would come back if it were in
  // front.
  QCOMPARE(f.childAt(fecha), Controle(f, "Cmd_Fecha"));
  // Combo_Banco is drawn in front of Opt_Parcial, whose rectangle reaches under it.
  QWidget *frame2 = Controle(f, "Frame2");
  const QRect parcial = Controle(f, "Opt_Parcial")->geometry();
  const QRect combo = Controle(f, "Combo_Banco")->geometry();
  const QRect comum = parcial.intersected(combo);
  QVERIFY(!comum.isEmpty());
  // The point may land on a widget the combo holds inside itself, which is why an ancestor is
  // accepted too.
  QWidget *naFrente = frame2->childAt(comum.center());
  QVERIFY(naFrente == Controle(f, "Combo_Banco") ||
          Controle(f, "Combo_Banco")->isAncestorOf(naFrente));
}

void TstDescricao::focoETab() {
  JanelaQt f;
  f.show();
  f.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&f));
  // Cmd_Abre must hold the focus once the window becomes active.
  QCOMPARE(QApplication::focusWidget(), Controle(f, "Cmd_Abre"));
  // Tab passes over the four disabled controls of "Alterar Leiaute" and the controls that
  // take no focus, in tab index order.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), Controle(f, "Opt_Com1"));
}

void TstDescricao::gruposIndependentes() {
  JanelaQt f;
  // Opt_Total is enabled first so the click reaches it.
  f.DefineEnabled(form1::Controle::Opt_Total, true);
  f.show();
  QVERIFY(QTest::qWaitForWindowExposed(&f));
  teste::Clica(Controle<QRadioButton>(f, "Opt_Com1"));
  teste::Clica(Controle<QRadioButton>(f, "Opt_Velo_2"));
  teste::Clica(Controle<QRadioButton>(f, "Opt_Total"));
  QVERIFY(Controle<QRadioButton>(f, "Opt_Com1")->isChecked());
  QVERIFY(Controle<QRadioButton>(f, "Opt_Velo_2")->isChecked());
  QVERIFY(Controle<QRadioButton>(f, "Opt_Total")->isChecked());
  // Checking Opt_Com3 unchecks only Opt_Com1: each group of options is exclusive only among its
  // own members.
  teste::Clica(Controle<QRadioButton>(f, "Opt_Com3"));
  QVERIFY(!Controle<QRadioButton>(f, "Opt_Com1")->isChecked());
  QVERIFY(Controle<QRadioButton>(f, "Opt_Com3")->isChecked());
  QVERIFY(Controle<QRadioButton>(f, "Opt_Velo_2")->isChecked());
  QVERIFY(Controle<QRadioButton>(f, "Opt_Total")->isChecked());
  teste::Clica(Controle<QRadioButton>(f, "Opt_Velo_5"));
  QVERIFY(!Controle<QRadioButton>(f, "Opt_Velo_2")->isChecked());
  QVERIFY(Controle<QRadioButton>(f, "Opt_Com3")->isChecked());
  QVERIFY(Controle<QRadioButton>(f, "Opt_Total")->isChecked());
}

void TstDescricao::redimensionarNaoMoveControles() {
  JanelaQt f;
  f.show();
  QVERIFY(QTest::qWaitForWindowExposed(&f));
  QHash<QString, QRect> antes;
  for (QWidget *w : f.findChildren<QWidget *>())
    if (w->property("TabIndex").isValid()) antes.insert(w->objectName(), w->geometry());
  // Growing and then shrinking the window must leave every control where it was placed.
  f.resize(900, 600);
  QCOMPARE(f.size(), QSize(900, 600));
  f.resize(300, 200);
  for (auto it = antes.cbegin(); it != antes.cend(); ++it)
    QCOMPARE(Controle(f, qPrintable(it.key()))->geometry(), it.value());
}

void TstDescricao::textoDoBancoInalterado_data() {
  QTest::addColumn<QString>("digitado");
  QTest::newRow("codigo da lista") << QStringLiteral("002");
  QTest::newRow("brancos") << QStringLiteral("   ");
  QTest::newRow("brancos em volta") << QStringLiteral(" 001 ");
  QTest::newRow("fora da lista") << QStringLiteral("999");
  // A case-insensitive match would complete "abc" to "ABC".
  QTest::newRow("maiusculas de outro") << QStringLiteral("abc");  // the list holds "ABC"
  QTest::newRow("prefixo") << QStringLiteral("0");  // nothing may complete it to "001"
  QTest::newRow("acentos") << QStringLiteral("Ção");
}

void TstDescricao::textoDoBancoInalterado() {
  QFETCH(QString, digitado);
  JanelaQt f;
  for (const char16_t *c : {u"001", u"002", u"ABC"}) f.AddItemBanco(c);
  // Both are enabled so the combo can take the focus and Cmd_Enviar can take it away.
  f.DefineEnabled(form1::Controle::Combo_Banco, true);
  f.DefineEnabled(form1::Controle::Cmd_Enviar, true);
  f.show();
  f.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&f));
  auto *combo = Controle<QComboBox>(f, "Combo_Banco");
  combo->setFocus();
  QTRY_VERIFY(combo->hasFocus());
  teste::Digita(combo->lineEdit(), digitado);
  // The field loses the focus, as when the operator goes to "Enviar".
  Controle(f, "Cmd_Enviar")->setFocus();
  QTRY_VERIFY(!combo->hasFocus());
  // Whatever was typed reads back unchanged: not completed, trimmed or re-cased.
  QCOMPARE(QString::fromStdU16String(f.LeTextoBanco()), digitado);
  QCOMPARE(combo->count(), 3);  // typed text does not join the list
}

void TstDescricao::addItemNaOrdemSemMudarOTexto() {
  JanelaQt f;
  // An empty item and a repeated "237" are kept, in the order added.
  for (const char16_t *c : {u"237", u"", u"001", u"237"}) f.AddItemBanco(c);
  auto *combo = Controle<QComboBox>(f, "Combo_Banco");
  QStringList lista;
  for (int i = 0; i < combo->count(); ++i) lista << combo->itemText(i);
  QCOMPARE(lista, (QStringList{"237", "", "001", "237"}));
  // Adding items selects none, so the text stays empty.
  QCOMPARE(QString::fromStdU16String(f.LeTextoBanco()), QString());
}

void TstDescricao::habilitarBancoMantemTextoELista() {
  JanelaQt f;
  f.AddItemBanco(u"001");
  f.AddItemBanco(u"002");
  auto *combo = Controle<QComboBox>(f, "Combo_Banco");
  // Index 1 shows "002", which must survive enabling and disabling the combo.
  combo->setCurrentIndex(1);
  f.DefineEnabled(form1::Controle::Combo_Banco, true);
  QVERIFY(combo->isEnabled());
  f.DefineEnabled(form1::Controle::Combo_Banco, false);
  QVERIFY(!combo->isEnabled());
  QCOMPARE(QString::fromStdU16String(f.LeTextoBanco()), QStringLiteral("002"));
  QCOMPARE(combo->count(), 2);
}

void TstDescricao::captionMantemBrancoFinal() {
  JanelaQt f;
  // The trailing blank after the colon must be kept.
  f.DefineCaption(form1::Controle::Lbl_retorno, u"Porta Fechada: ");
  f.DefineCaption(form1::Controle::Lbl_Banco, u"Alteração do Banco: 001");
  QCOMPARE(Controle<QLabel>(f, "Lbl_retorno")->text(), QStringLiteral("Porta Fechada: "));
  QCOMPARE(Controle<QLabel>(f, "Lbl_Banco")->text(), QStringLiteral("Alteração do Banco: 001"));
}

void TstDescricao::barraGuardaFloatEMostraArredondado_data() {
  QTest::addColumn<float>("maximo");
  QTest::addColumn<float>("valor");
  QTest::addColumn<int>("mostrado");
  // 1000/3 is about 333.33 and shows as 333; the 1001 row's 333.67 shows as 334, so the shown
  // value is rounded, not truncated.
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
  JanelaQt f;
  f.form().DefineMaxProgresso(maximo);
  f.form().DefineValueProgresso(valor);
  auto *barra = Controle<BarraProgresso>(f, "ProgressBar1");
  QCOMPARE(barra->Max(), maximo);
  QCOMPARE(barra->Value(), valor);  // exactly the single-precision value handed
  // The integer range of the bar is the float maximum rounded.
  QCOMPARE(barra->maximum(), qRound(maximo));
  QCOMPARE(barra->value(), mostrado);
  QCOMPARE(barra->minimum(), 0);
}

void TstDescricao::barraComMaxZeroFicaVazia() {
  JanelaQt f;
  // The value is set before the maximum drops to 0, so the bar must cope with a value above the
  // new maximum.
  f.form().DefineValueProgresso(50);
  f.form().DefineMaxProgresso(0);
  f.form().DefineValueProgresso(0);
  auto *barra = Controle<BarraProgresso>(f, "ProgressBar1");
  QCOMPARE(barra->Max(), 0.0f);
  // A range of 0..0 is QProgressBar's busy animation; an empty file must not look like work.
  QVERIFY(barra->maximum() > barra->minimum());
  QCOMPARE(barra->value(), barra->minimum());
}

// Markup and entities in a text are shown as the characters they are: drawn as rich text, the
// first would lose "<b>" and "</b>", the second would become "a & b".
void TstDescricao::textoMostradoComoDado_data() {
  QTest::addColumn<QString>("onde");
  QTest::addColumn<QString>("texto");
  // Four places times three texts give 12 rows, tagged as place followed by text.
  for (const char *onde : {"Lbl_retorno", "Lbl_Banco", "MsgBox", "RelataFalha"})
    for (const char *texto : {"<b>1</b>", "a &amp; b", "Alteração do Banco: 001<i>x"})
      QTest::addRow("%s %s", onde, texto) << onde << QString::fromUtf8(texto);
}

void TstDescricao::textoMostradoComoDado() {
  QFETCH(QString, onde);
  QFETCH(QString, texto);
  JanelaQt f;
  f.show();
  QVERIFY(QTest::qWaitForWindowExposed(&f));
  QImage desenho;
  QFont fonte;
  // The labels are set through DefineCaption; the other rows go through the form's MsgBox, whose
  // boxes teste::Captura collects.
  if (onde.startsWith(QLatin1String("Lbl_"))) {
    f.DefineCaption(onde == QLatin1String("Lbl_Banco") ? form1::Controle::Lbl_Banco
                                                       : form1::Controle::Lbl_retorno,
                    texto.toStdU16String());
    auto *rotulo = Controle<QLabel>(f, qPrintable(onde));
    QCOMPARE(rotulo->text(), texto);
    desenho = rotulo->grab().toImage();
    fonte = rotulo->font();
  } else {
    teste::Captura captura;
    if (onde == QLatin1String("MsgBox"))
      f.form().MsgBox(texto.toStdU16String(), form1::Icone::Informacao);
    else  // as Form1 reports a failure
      f.form().MsgBox(texto.toStdU16String(), form1::Icone::Critico);
    QCOMPARE(captura.caixas().size(), 1);
    QCOMPARE(captura.caixas()[0].texto, texto);
    desenho = captura.caixas()[0].desenho;
    fonte = captura.caixas()[0].fonte;
  }
  QVERIFY(!desenho.isNull());
  // Shown as plain text, the ink spans the full advance of the string; drawn as rich text it would
  // be narrower, the tags or the entity's letters being gone.
  const int esperada = QFontMetrics(fonte).horizontalAdvance(texto);
  // Ink is measured over the whole drawing, with 3 pixels of tolerance for bearings and
  // anti-aliasing.
  const int desenhada = ColunasTinta(desenho, desenho.rect()).largura();
  QVERIFY2(
      qAbs(desenhada - esperada) <= 3,
      qPrintable(QStringLiteral("drawn %1 px, the text spans %2 px").arg(desenhada).arg(esperada)));
}

// An '&' in a frame's, option's or button's caption is drawn, never taken as an access key's
// mark (which would draw "a _b").
void TstDescricao::legendaMostraEComercial_data() {
  QTest::addColumn<QString>("nome");
  // One frame, one option and one button, covering the three ways a caption is drawn.
  for (const char *nome : {"Frame3", "Opt_Com1", "Cmd_Abre"}) QTest::newRow(nome) << nome;
}

void TstDescricao::legendaMostraEComercial() {
  QFETCH(QString, nome);
  JanelaQt f;
  f.show();
  QVERIFY(QTest::qWaitForWindowExposed(&f));
  QWidget *w = Controle(f, qPrintable(nome));
  const QString texto = QStringLiteral("a & b");
  if (auto *g = qobject_cast<QGroupBox *>(w))
    g->setTitle(texto);
  else
    qobject_cast<QAbstractButton *>(w)->setText(texto);
  const int esperada = w->fontMetrics().horizontalAdvance(texto);
  // Only the caption's area is measured, so the frame's line or the button's bevel do not count as
  // ink.
  const int desenhada = ColunasTinta(w->grab().toImage(), AreaDaLegenda(w)).largura();
  QVERIFY2(
      qAbs(desenhada - esperada) <= 2,
      qPrintable(QStringLiteral("drawn %1 px, the text spans %2 px").arg(desenhada).arg(esperada)));
}

// Every caption of the description is drawn whole, with a column to spare before the edge of
// the place where it is drawn ("115200" once lost its last column to its option's edge).
void TstDescricao::legendasInteiras_data() {
  QTest::addColumn<QString>("nome");
  int comCaption = 0;
  for (const Linha &l : Tabela())
    if (!l.caption.isEmpty()) {
      // One row for each control whose caption is not empty, named after the control.
      QTest::newRow(qPrintable(l.nome)) << l.nome;
      ++comCaption;
    }
  // The count is pinned, so a change to the table's captions must also change this number.
  if (comCaption != 22) qFatal("controles.tsv: %d captions, not 22", comCaption);
}

void TstDescricao::legendasInteiras() {
  QFETCH(QString, nome);
  JanelaQt f;
  // Disabled captions are drawn in a faint colour; enabled, the ink is plain to see.
  for (auto c :
       {form1::Controle::Opt_Parcial, form1::Controle::Opt_Total, form1::Controle::Cmd_Enviar})
    f.DefineEnabled(c, true);
  f.show();
  QVERIFY(QTest::qWaitForWindowExposed(&f));
  QWidget *w = Controle(f, qPrintable(nome));
  const QRect area = AreaDaLegenda(w);
  // The full advance, trailing blanks included, must fit strictly inside the area.
  const int texto = w->fontMetrics().horizontalAdvance(Legenda(w));
  // Blanks leave no ink, so the ink expected is that of the trimmed caption, less 2 pixels of
  // tolerance.
  const int tintaEsperada = w->fontMetrics().horizontalAdvance(Legenda(w).trimmed());
  QVERIFY2(
      area.width() > texto,
      qPrintable(QStringLiteral("%1 px of room for a text of %2 px").arg(area.width()).arg(texto)));
  const Colunas tinta = ColunasTinta(w->grab().toImage(), area);
  QVERIFY2(tinta.largura() >= tintaEsperada - 2,
           qPrintable(QStringLiteral("drawn %1 px of %2").arg(tinta.largura()).arg(tintaEsperada)));
  // The last ink column must lie left of both the area's last column and the widget's, leaving a
  // column to spare before the edge.
  QVERIFY2(
      tinta.ultima < area.right() && tinta.ultima < w->width() - 1,
      qPrintable(QStringLiteral("ink up to column %1 of %2").arg(tinta.ultima).arg(area.right())));
}

// A frame's line passes above the controls inside it, with its caption standing on the line,
// and runs clear of them on every side; it is drawn where the style says.
void TstDescricao::molduraPassaAcimaDosControles_data() {
  QTest::addColumn<QString>("nome");
  for (const char *nome : {"Frame1", "Frame2", "Frame3", "Frame4"}) QTest::newRow(nome) << nome;
}

void TstDescricao::molduraPassaAcimaDosControles() {
  QFETCH(QString, nome);
  JanelaQt f;
  f.show();
  QVERIFY(QTest::qWaitForWindowExposed(&f));
  auto *g = Controle<QGroupBox>(f, qPrintable(nome));
  const Moldura m = GeometriaMoldura(g);
  // The style's frame line must lie within the group box.
  QVERIFY(g->rect().contains(m.linha));
  // The caption stands on the line when the line's top row lies within the caption's height.
  QVERIFY2(m.titulo.top() <= m.linha.top() && m.linha.top() <= m.titulo.bottom(),
           "the caption does not stand on the line");
  // Only the frame's own controls are checked, not the widgets inside them.
  const auto filhos = g->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
  QVERIFY(!filhos.isEmpty());
  for (QWidget *filho : filhos) {
    const QRect r = filho->geometry();
    const QString onde =
        filho->objectName() + QStringLiteral(" at ") +
        QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    // The line is two pixels wide (etched): both lie outside every control.
    QVERIFY2(r.top() > m.linha.top() + 1, qPrintable(onde));
    QVERIFY2(r.bottom() < m.linha.bottom() - 1, qPrintable(onde));
    QVERIFY2(r.left() > m.linha.left() + 1, qPrintable(onde));
    QVERIFY2(r.right() < m.linha.right() - 1, qPrintable(onde));
    QVERIFY2(!r.intersects(m.titulo), qPrintable(onde));
    // Each control must also lie in the style's contents area and stay off the caption.
    QVERIFY2(m.conteudo.contains(r), qPrintable(onde));
  }
  // The top line is drawn at that height, from the caption's end to the right side.
  const QImage imagem = g->grab().toImage();
  // The background is taken one row above the line at its middle, or 3 rows below it when the line
  // sits on row 0.
  const QColor fundo = imagem.pixelColor(
      m.linha.center().x(), m.linha.top() - 1 >= 0 ? m.linha.top() - 1 : m.linha.top() + 3);
  // From just past the caption to short of the right corner, every pixel on the line's row must
  // differ from the background.
  for (int x = m.titulo.right() + 1; x < m.linha.right() - 1; ++x)
    QVERIFY2(imagem.pixelColor(x, m.linha.top()) != fundo,
             qPrintable(QStringLiteral("no line at %1,%2").arg(x).arg(m.linha.top())));
}

// QTEST_MAIN supplies main(), which creates the application and runs every slot; the moc include
// is needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TstDescricao)
#include "tst_descricao.moc"
