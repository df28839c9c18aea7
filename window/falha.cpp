/*
 * Runs handler bodies through ExecutaTratador, which catches any std::exception, shows its text in
 * a critical box and gives false.
 */
#include "window/falha.h"

#include <QMessageBox>

#include "window/caixa.h"
#include "window/programa.h"

void RelataFalha(QWidget *janela, const std::exception &falha) {
  // The failure's what() text is read as UTF-8.
  MostraCaixa(janela, QMessageBox::Critical, TituloAplicacao(), QString::fromUtf8(falha.what()));
}

bool ExecutaTratador(QWidget *janela, const std::function<void()> &corpo) {
  try {
    corpo();
    return true;
  } catch (const std::exception &falha) {
    RelataFalha(janela, falha);
    return false;
  }
}
