#include "window/qt/descricao_qt.h"

#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "window/barra_progresso.h"
#include "window/estilo.h"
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

QWidget *PorNome(const QHash<QString, QWidget *> &controles, const char *nome) {
  QWidget *w = controles.value(QString::fromUtf8(nome));
  if (w == nullptr) throw std::logic_error(std::string("Controle desconhecido: ") + nome);
  return w;
}

QWidget *Cria(const DescricaoControle &d, QWidget *container) {
  const QString caption = QString::fromUtf8(d.caption);
  switch (d.tipo) {
    case Tipo::Botao: {
      auto *b = new QPushButton(caption, container);
      b->setAutoDefault(false);  // no default button: Return does not "press" one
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

QHash<QString, QWidget *> CriaControles(QWidget &janela) {
  QHash<QString, QWidget *> controles;
  for (const auto &d : kControles) {
    QWidget *container =
        d.container == QStringLiteral("Form1") ? &janela : PorNome(controles, d.container);
    QWidget *w = Cria(d, container);
    w->setObjectName(QString::fromUtf8(d.nome));
    w->setGeometry(TwipsParaPixels(d.left, d.top, d.width, d.height));
    w->setEnabled(d.enabled);
    w->setProperty("TabIndex", d.tabIndex);
    controles.insert(w->objectName(), w);
  }

  // Qt draws later siblings on top; the description lists them front to back.
  for (auto it = std::rbegin(kControles); it != std::rend(kControles); ++it)
    PorNome(controles, it->nome)->raise();

  std::vector<const DescricaoControle *> porTab;
  for (const auto &d : kControles) porTab.push_back(&d);
  std::sort(porTab.begin(), porTab.end(),
            [](auto *a, auto *b) { return a->tabIndex < b->tabIndex; });
  QWidget *anterior = nullptr;
  for (const auto *d : porTab) {
    QWidget *w = PorNome(controles, d->nome);
    if (w->focusPolicy() == Qt::NoFocus) continue;  // frames, labels and the bar
    if (anterior != nullptr) QWidget::setTabOrder(anterior, w);
    anterior = w;
  }

  // One style for the frames, options and buttons; made after the controls, so that it is
  // destroyed after them with the window.
  auto *estilo = new EstiloJanela();
  estilo->setParent(&janela);
  for (const auto &d : kControles)
    if (d.tipo == Tipo::Moldura || d.tipo == Tipo::Opcao || d.tipo == Tipo::Botao)
      PorNome(controles, d.nome)->setStyle(estilo);

  auto fundo = [](QWidget *rotulo, const QColor &cor) {
    QPalette p = rotulo->palette();
    p.setColor(QPalette::Window, cor);
    rotulo->setPalette(p);
    rotulo->setAutoFillBackground(true);
  };
  fundo(PorNome(controles, "Lbl_retorno"), QColor(0xE0, 0xE0, 0xE0));
  // System colour 9, the text of an active title bar: Qt's own title bars (QStyle's
  // CC_TitleBar) draw an active title's text in the palette's HighlightedText.
  fundo(PorNome(controles, "Lbl_Banco"),
        janela.palette().color(QPalette::Active, QPalette::HighlightedText));
  return controles;
}
