/*
 * Builds the program's icon from the embedded XPM image.
 */
#include "window/icone.h"

#include <QPixmap>

#include "window/icone.xpm"

QIcon IconePrograma() {
  return QIcon(QPixmap(icone_xpm));
}
