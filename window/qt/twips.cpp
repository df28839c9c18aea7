#include "window/qt/twips.h"

#include <cmath>

int TwipsParaPixels(int twips) {
  return static_cast<int>(std::lround(twips / 15.0));
}
