// Places and sizes of the window are given in twips (1/1440 inch); Qt works in device-
// independent pixels of 1/96 inch and does any high-DPI scaling itself.
#pragma once

#include <QRect>

namespace janela_qt {

// 15 twips make one pixel at 96 dots per inch. The only place where twips become pixels.
int TwipsParaPixels(int twips);

inline QRect TwipsParaPixels(int left, int top, int width, int height) {
  return QRect(TwipsParaPixels(left), TwipsParaPixels(top), TwipsParaPixels(width),
               TwipsParaPixels(height));
}

}  // namespace janela_qt
