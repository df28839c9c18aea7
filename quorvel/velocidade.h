// The serial speeds the stand-in and the simulated printer accept, as termios constants.
#pragma once

#include <termios.h>

namespace quorvel {

// B0 for a speed that is not one of the five.
inline speed_t VelocidadeTermios(long bits) {
  switch (bits) {
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B0;
  }
}

}  // namespace quorvel
