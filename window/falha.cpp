#include "window/falha.h"

#include <QMessageBox>
#include <QWidget>

QString TituloAplicacao() {
  return QStringLiteral("Alteração dos Leiautes de Cheque");
}

void RelataFalha(QWidget *janela, const std::exception &falha) {
  // A hidden window (a failure during start-up) is no useful parent: the box stands alone.
  QWidget *pai = janela != nullptr && janela->isVisible() ? janela : nullptr;
  QMessageBox caixa(QMessageBox::Critical, TituloAplicacao(), QString::fromUtf8(falha.what()),
                    QMessageBox::Ok, pai);
  caixa.exec();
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
