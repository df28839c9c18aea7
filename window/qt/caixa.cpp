/*
 * Shows a modal box with one OK button, its text shown as plain text.
 */
#include "window/qt/caixa.h"

#include <QWidget>

namespace janela_qt {

void MostraCaixa(QWidget *janela, QMessageBox::Icon icone, const QString &titulo,
                 const QString &texto) {
  // A window that is not yet visible is no parent, so the box then stands alone.
  QWidget *pai = janela != nullptr && janela->isVisible() ? janela : nullptr;
  QMessageBox caixa(icone, titulo, texto, QMessageBox::Ok, pai);
  caixa.setTextFormat(Qt::PlainText);
  caixa.exec();
}

}  // namespace janela_qt
