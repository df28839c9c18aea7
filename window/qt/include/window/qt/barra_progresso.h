// ProgressBar1: keeps the single-precision Max and Value that it is handed (QProgressBar holds
// ints) and shows them rounded.
#pragma once

#include <QProgressBar>

namespace janela_qt {

class BarraProgresso : public QProgressBar {
  Q_OBJECT

 public:
  explicit BarraProgresso(QWidget *pai = nullptr);

  // Form1 hands over only values it has checked (finite, 0..Max).
  void DefineMax(float maximo);
  void DefineValue(float valor);

  float Max() const { return maximo_; }
  float Value() const { return valor_; }

 private:
  void Mostra();

  float maximo_ = 100.0f;
  float valor_ = 0.0f;
};

}  // namespace janela_qt
