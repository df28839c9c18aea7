// The window's fixed description, its 26 controls with their kinds, containers, captions,
// rectangles, tab indices and enabled states, and the building of them on Form1.
#pragma once

#include <QHash>
#include <QString>

class QWidget;

// The client area, in twips.
constexpr int kLarguraCliente = 7770;
constexpr int kAlturaCliente = 4335;

// Creates every control of the description inside `janela` (Form1) or its frames, with its
// place, caption, state and TabIndex property, stacked front to back and in tab order, and the
// two display labels' backgrounds. Gives the controls by object name.
QHash<QString, QWidget *> CriaControles(QWidget &janela);
