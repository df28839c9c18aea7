#include "quorvel/terminal.h"

namespace quorvel {

bool ModoCru(int fd, speed_t velocidade) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  // cfmakeraw leaves these as they were. CLOCAL: a pty has no modem lines, and a real port
  // without carrier must still open and talk (the modem ioctls are never used).
  t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (velocidade != B0 && (cfsetispeed(&t, velocidade) != 0 || cfsetospeed(&t, velocidade) != 0))
    return false;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace quorvel
