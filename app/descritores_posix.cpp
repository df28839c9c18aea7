#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "descritores.h"

void app::GaranteDescritoresPadrao() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free number, which is this one: the lower ones are open by now.
    const int nulo = open("/dev/null", O_RDWR);
    if (nulo != fd && nulo >= 0) {
      // Cannot happen while 0..fd-1 are open; never leave the null device on a wrong number.
      static_cast<void>(dup2(nulo, fd));
      static_cast<void>(close(nulo));
    }
  }
}
