#include "window/qt/estilo.h"

#include <qdrawutil.h>
#include <QPainter>
#include <QStyleOptionGroupBox>

namespace janela_qt {

namespace {

// Where a frame's caption begins, and the blank kept on each side of it where the line breaks.
constexpr int kRecuoTitulo = 8;
constexpr int kFolgaTitulo = 3;
// Between an option's indicator and its caption.
constexpr int kEspacoOpcao = 3;

}  // namespace

int EstiloJanela::pixelMetric(PixelMetric metrica, const QStyleOption *opcao,
                              const QWidget *widget) const {
  if (metrica == PM_RadioButtonLabelSpacing) return kEspacoOpcao;
  return QProxyStyle::pixelMetric(metrica, opcao, widget);
}

QRect EstiloJanela::subControlRect(ComplexControl controle, const QStyleOptionComplex *opcao,
                                   SubControl parte, const QWidget *widget) const {
  const auto *moldura = qstyleoption_cast<const QStyleOptionGroupBox *>(opcao);
  if (controle != CC_GroupBox || moldura == nullptr)
    return QProxyStyle::subControlRect(controle, opcao, parte, widget);
  const QRect r = moldura->rect;
  const int alturaTitulo = moldura->fontMetrics.height();
  const int linha = moldura->text.isEmpty() ? 0 : alturaTitulo / 2;
  switch (parte) {
    case SC_GroupBoxLabel: {
      if (moldura->text.isEmpty()) return {};
      const int largura = moldura->fontMetrics.horizontalAdvance(moldura->text) + 2 * kFolgaTitulo;
      return QRect(r.left() + kRecuoTitulo, r.top(), qMin(largura, r.width() - 2 * kRecuoTitulo),
                   alturaTitulo);
    }
    case SC_GroupBoxFrame:
      return r.adjusted(0, linha, 0, 0);
    case SC_GroupBoxContents:
      return r.adjusted(1, qMax(linha + 1, alturaTitulo), -1, -1);
    case SC_GroupBoxCheckBox:
      return {};  // the window's frames have none
    default:
      return QProxyStyle::subControlRect(controle, opcao, parte, widget);
  }
}

void EstiloJanela::drawComplexControl(ComplexControl controle, const QStyleOptionComplex *opcao,
                                      QPainter *pintor, const QWidget *widget) const {
  const auto *moldura = qstyleoption_cast<const QStyleOptionGroupBox *>(opcao);
  if (controle != CC_GroupBox || moldura == nullptr) {
    QProxyStyle::drawComplexControl(controle, opcao, pintor, widget);
    return;
  }
  const QRect titulo = subControlRect(CC_GroupBox, moldura, SC_GroupBoxLabel, widget);
  const QRect linha = subControlRect(CC_GroupBox, moldura, SC_GroupBoxFrame, widget);
  pintor->save();
  QRegion recorte(moldura->rect);
  recorte -= titulo;  // the line breaks where the caption stands on it
  pintor->setClipRegion(recorte);
  // An etched line drawn here, in the palette's colours: the styles' own group box frame
  // (PE_FrameGroupBox) may move its line down by a caption's height once more.
  qDrawShadeRect(pintor, linha, moldura->palette, true, 1, 0);
  pintor->restore();
  if (!titulo.isEmpty())
    drawItemText(pintor, titulo, Qt::AlignHCenter | Qt::AlignVCenter, moldura->palette,
                 moldura->state.testFlag(State_Enabled), moldura->text, QPalette::WindowText);
}

void EstiloJanela::drawItemText(QPainter *pintor, const QRect &retangulo, int alinhamento,
                                const QPalette &paleta, bool habilitado, const QString &texto,
                                QPalette::ColorRole papel) const {
  // Without either mnemonic flag the text is laid out as it is, '&' included.
  const int simples = alinhamento & ~(Qt::TextShowMnemonic | Qt::TextHideMnemonic);
  QProxyStyle::drawItemText(pintor, retangulo, simples, paleta, habilitado, texto, papel);
}

}  // namespace janela_qt
