// The serial speeds the stand-in and the simulated printer accept.
#pragma once

#include <algorithm>
#include <array>

#ifndef _WIN32
#include <termios.h>
#endif

namespace quorvel {

// In bit/s; on Windows a port takes the number itself.
constexpr std::array<long, 5> kVelocidades = {9600, 19200, 38400, 57600, 115200};

inline bool VelocidadeValida(long bits) {
  return std::find(kVelocidades.begin(), kVelocidades.end(), bits) != kVelocidades.end();
}

#ifndef _WIN32
// As a termios constant; B0 for a speed that is not one of the five.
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
#endif

}  // namespace quorvel
