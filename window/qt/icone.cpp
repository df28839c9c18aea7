#include "window/qt/icone.h"

#include <QPixmap>

#include "window/qt/icone.xpm"

QIcon IconePrograma() {
  return QIcon(QPixmap(icone_xpm));
}
