#include "window/qt/icone.h"

#include <QPixmap>

#include "icone.xpm"

QIcon IconePrograma() {
  return QIcon(QPixmap(icone_xpm));
}
