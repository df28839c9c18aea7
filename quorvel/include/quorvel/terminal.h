// The raw 8N1 set-up of a serial line, shared by the stand-in and the simulated printer so that
// both ends of a link are configured by the same code.
#pragma once

#include <termios.h>

namespace quorvel {

// Raw bytes, 8 data bits, no parity, 1 stop bit, no flow control, modem lines ignored, reads
// that never wait (poll does the waiting). `velocidade` is a termios constant; B0 keeps the
// line's speed (a pseudo-terminal has none that matters). False when the descriptor is not a
// terminal or refuses the settings; errno tells why.
bool ModoCru(int fd, speed_t velocidade);

}  // namespace quorvel
