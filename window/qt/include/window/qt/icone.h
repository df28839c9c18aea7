#pragma once

#include <QIcon>

namespace janela_qt {

// The program's icon in its windows, 32 x 32 pixels in 16 colours (icone.xpm, compiled in; the
// desktop entry's icon is the theme icon drawn in packaging/leiaute-cheque.svg).
QIcon IconePrograma();

}  // namespace janela_qt
