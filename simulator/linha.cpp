/*
 * Opens the simulator's end of the line. Every refusal by the system ends the program through
 * Falhou, so a returned Linha is always open and raw.
 */
#include "simulator/linha.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "falha.h"
#include "quorvel/terminal.h"
#include "quorvel/velocidade.h"

namespace simulador {

Linha AbrePty() {
  Linha l;
  l.fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // The slave cannot be opened until grantpt and unlockpt have both succeeded on the master.
  if (l.fd < 0 || grantpt(l.fd) != 0 || unlockpt(l.fd) != 0) Falhou("pseudo-terminal");
  const char *nome = ptsname(l.fd);
  if (nome == nullptr) Falhou("ptsname");
  l.caminho = nome;
  l.escravo = open(nome, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (l.escravo < 0) Falhou(l.caminho);
  // Raw on both sides before anyone can send: a fresh slave echoes and translates CR.
  if (!quorvel::ModoCru(l.escravo, B0) || !quorvel::ModoCru(l.fd, B0)) Falhou("modo cru");
  // Only the master is made non-blocking. The slave is opened just to keep it open.
  if (fcntl(l.fd, F_SETFL, fcntl(l.fd, F_GETFL) | O_NONBLOCK) != 0) Falhou("O_NONBLOCK");
  return l;
}

Linha AbreDispositivo(const std::string &caminho, long baud) {
  Linha l;
  l.caminho = caminho;
  l.fd = open(caminho.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (l.fd < 0) Falhou(caminho);
  // A baud of 0 means 9600. Any value outside the five listed speeds gives B0 and is reported as
  // EINVAL.
  const speed_t v = quorvel::VelocidadeTermios(baud == 0 ? 9600 : baud);
  if (v == B0) {
    errno = EINVAL;
    Falhou("velocidade de porta serial");
  }
  if (!quorvel::ModoCru(l.fd, v)) Falhou("modo cru");
  return l;
}

void Fecha(Linha &l) {
  if (l.fd >= 0) close(l.fd);
  if (l.escravo >= 0) close(l.escravo);
  // Resetting both descriptors to -1 makes a second Fecha close nothing.
  l.fd = l.escravo = -1;
}

}  // namespace simulador
