/*
 * Turns twips into rounded pixels: 100 twips give 7.
 */
#include "window/qt/twips.h"

#include <cmath>

namespace janela_qt {

int TwipsParaPixels(int twips) {
  return static_cast<int>(std::lround(twips / 15.0));
}

}  // namespace janela_qt
