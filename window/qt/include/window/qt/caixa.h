// The one builder of the program's modal message boxes.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace janela_qt {

// A modal box with an OK button alone, the given icon, title and text, both shown as plain
// text; returns when the operator closes it. Over `janela` while it is visible; a hidden window
// (during start-up) is no useful parent, and the box then stands alone.
void MostraCaixa(QWidget *janela, QMessageBox::Icon icone, const QString &titulo,
                 const QString &texto);

}  // namespace janela_qt
