// ProgressBar1: keeps the single-precision Max and Value that it is handed (QProgressBar holds
// ints) and shows them rounded.
#pragma once

#include <QProgressBar>

class BarraProgresso : public QProgressBar {
  Q_OBJECT

 public:
  explicit BarraProgresso(QWidget *pai = nullptr);

  // Throw std::out_of_range for a negative or non-finite Max, or a Value outside 0..Max: a
  // value that the bar refuses is a failure of the caller, not something to clamp silently.
  void DefineMax(float maximo);
  void DefineValue(float valor);

  float Max() const { return maximo_; }
  float Value() const { return valor_; }

 private:
  void Mostra();

  float maximo_ = 100.0f;
  float valor_ = 0.0f;
};
