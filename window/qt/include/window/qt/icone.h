#pragma once

#include <QIcon>

// The program's icon in its windows, 32 x 32 pixels in 16 colours (icone.xpm, compiled in; the
// desktop entry's icon is the theme icon drawn in packaging/leiaute-cheque.svg).
QIcon IconePrograma();
