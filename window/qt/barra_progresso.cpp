#include "window/qt/barra_progresso.h"

#include <cmath>

namespace janela_qt {

BarraProgresso::BarraProgresso(QWidget *pai) : QProgressBar(pai) {
  Mostra();
}

void BarraProgresso::DefineMax(float maximo) {
  maximo_ = maximo;
  if (valor_ > maximo_) valor_ = maximo_;
  Mostra();
}

void BarraProgresso::DefineValue(float valor) {
  valor_ = valor;
  Mostra();
}

void BarraProgresso::Mostra() {
  const int maximo = static_cast<int>(std::lround(maximo_));
  // A range of 0..0 makes QProgressBar run its busy animation; a Max of 0 (an empty layout
  // file) must look like no work at all, so it is shown as an empty bar of range 0..1.
  setRange(0, maximo > 0 ? maximo : 1);
  setValue(maximo > 0 ? static_cast<int>(std::lround(valor_)) : 0);
}

}  // namespace janela_qt
