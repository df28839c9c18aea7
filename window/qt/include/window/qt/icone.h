#pragma once

#include <QIcon>

// The program's icon, 32 x 32 pixels in 16 colours (icone.xpm, also shipped for the desktop
// entry).
QIcon IconePrograma();
