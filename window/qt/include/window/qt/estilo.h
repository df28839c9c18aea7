// The look of the window's frames, options and buttons on top of the desktop's own style.
#pragma once

#include <QProxyStyle>

namespace janela_qt {

// The places in the window's description assume frames whose caption sits on the top line,
// which runs at half the caption's height and so passes above the controls placed 240 twips
// below the frame's top. Qt's styles put the caption above the line instead, which then runs
// through those controls. Captions are drawn as plain text: an '&' is shown, never taken as an
// access key's mark. An option's caption starts closer to its round indicator, so that "115200"
// fits the 855 twips of its option whole. Everything else is the desktop style's, and the font
// stays the window's.
class EstiloJanela : public QProxyStyle {
  Q_OBJECT

 public:
  using QProxyStyle::QProxyStyle;

  int pixelMetric(PixelMetric metrica, const QStyleOption *opcao = nullptr,
                  const QWidget *widget = nullptr) const override;
  QRect subControlRect(ComplexControl controle, const QStyleOptionComplex *opcao, SubControl parte,
                       const QWidget *widget = nullptr) const override;
  void drawComplexControl(ComplexControl controle, const QStyleOptionComplex *opcao,
                          QPainter *pintor, const QWidget *widget = nullptr) const override;
  void drawItemText(QPainter *pintor, const QRect &retangulo, int alinhamento,
                    const QPalette &paleta, bool habilitado, const QString &texto,
                    QPalette::ColorRole papel = QPalette::NoRole) const override;
};

}  // namespace janela_qt
