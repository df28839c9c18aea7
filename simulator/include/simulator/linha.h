// The simulated printer's end of the line: a pseudo-terminal of its own, or a serial port,
// raw 8N1 and non-blocking.
#pragma once

#include <string>

namespace simulador {

struct Linha {
  int fd = -1;       // the master, or the serial port
  int escravo = -1;  // with --pty: our own slave, so the master never sees "no slave open"
  std::string caminho;
};

// A new pseudo-terminal, both sides raw before anyone can send; `caminho` is the slave's
// device. Ends the program (status 1) when the system refuses.
Linha AbrePty();

// The serial port at `caminho`, raw 8N1 at `baud` (9600 when 0). Ends the program (status 1)
// when it cannot be opened or set.
Linha AbreDispositivo(const std::string &caminho, long baud);

// Closes both descriptors; the line is then closed (fd -1).
void Fecha(Linha &l);

}  // namespace simulador
