#include "window/qt/icone.h"

#include <QPixmap>

#include "../icone.xpm"  // Form1's icon, shared with the Win32 window's program file

namespace janela_qt {

QIcon IconePrograma() {
  return QIcon(QPixmap(icone_xpm));
}

}  // namespace janela_qt
