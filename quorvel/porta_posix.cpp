// The serial port over POSIX termios and poll. The descriptor never blocks: every wait is a
// poll bounded by the caller's deadline. Com N is /dev/ttyS(N-1) unless QUORVEL_COMn names
// another device (a pseudo-terminal in the tests).
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quorvel.h"
#include "quorvel/porta_serial.h"
#include "quorvel/terminal.h"
#include "quorvel/velocidade.h"

namespace quorvel {

namespace {

int16_t ErroAbertura(int e) {
  switch (e) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return QUORVEL_SEM_DISPOSITIVO;
    case EBUSY:
    case EWOULDBLOCK:
      return QUORVEL_OCUPADO;
    case EACCES:
    case EPERM:
    case EROFS:
      return QUORVEL_SEM_PERMISSAO;
    default:
      return QUORVEL_NAO_SERIAL;
  }
}

// Waits for `eventos` on `fd` until `limite`; the poll result's revents, 0 on timeout, -1 on a
// failed poll.
int Espera(int fd, short eventos, PortaSerial::Relogio::time_point limite) {
  for (;;) {
    const auto resta =
        std::chrono::ceil<std::chrono::milliseconds>(limite - PortaSerial::Relogio::now());
    pollfd p{fd, eventos, 0};
    const int n = poll(&p, 1, static_cast<int>(std::max<int64_t>(0, resta.count())));
    if (n > 0) return p.revents;
    if (n == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

}  // namespace

struct PortaSerial::Anterior {
  termios modo{};
};

PortaSerial::PortaSerial() : anterior_(std::make_unique<Anterior>()) {}

PortaSerial::~PortaSerial() {
  Fecha();
}

std::string PortaSerial::Dispositivo(int32_t numero) {
  const std::string nome = "QUORVEL_COM" + std::to_string(numero);
  if (const char *v = std::getenv(nome.c_str()); v != nullptr && *v != '\0') return v;
  return "/dev/ttyS" + std::to_string(numero - 1);
}

std::string PortaSerial::Causa() const {
  return erro_ != 0 ? std::strerror(erro_) : "";
}

int16_t PortaSerial::Falha(int16_t codigo) {
  erro_ = errno;
  return codigo;
}

int16_t PortaSerial::Abre(int32_t numero, int32_t velocidade) {
  Fecha();
  erro_ = 0;
  const speed_t velo = VelocidadeTermios(velocidade);
  if (velo == B0) return QUORVEL_VELOCIDADE_INVALIDA;
  // O_NONBLOCK: a real port without carrier would otherwise block the open; every wait is poll.
  const int fd = open(Dispositivo(numero).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Falha(ErroAbertura(errno));
  // An advisory lock tells two programs sharing a port apart; TIOCEXCL would not stop root.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // The lock's "try again later" is, to whoever reads the reason, a busy device.
    if (errno == EWOULDBLOCK) errno = EBUSY;
    const int16_t r = Falha(ErroAbertura(errno));
    close(fd);
    return r;
  }
  // The settings as found, put back by Fecha. Input waiting on the line is not flushed: a
  // probe that sends nothing leaves it to whoever reads the port next, and a load drops it
  // before each frame (Descarta), where it would belong to an earlier link.
  if (tcgetattr(fd, &anterior_->modo) != 0 || !ModoCru(fd, velo)) {
    const int16_t r = Falha(QUORVEL_NAO_SERIAL);
    close(fd);
    return r;
  }
  fd_ = fd;
  return QUORVEL_OK;
}

void PortaSerial::Fecha() {
  if (fd_ < 0) return;
  // At once, not after draining: every frame sent was answered or given up on before a close.
  // A hung-up line refuses it; nothing is left to put back then.
  (void)tcsetattr(fd_, TCSANOW, &anterior_->modo);
  close(fd_);
  fd_ = -1;
}

bool PortaSerial::Aberta() const {
  return fd_ >= 0;
}

int16_t PortaSerial::Escreve(std::string_view bytes, Relogio::time_point limite) {
  erro_ = 0;
  if (fd_ < 0) return QUORVEL_FECHADO;
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EIO) return Falha(QUORVEL_DESLIGADO);
    if (n < 0 && errno != EAGAIN && errno != EINTR) return Falha(QUORVEL_ERRO_ES);
    const int ev = Espera(fd_, POLLOUT, limite);
    if (ev < 0 || ev & POLLNVAL) return Falha(QUORVEL_ERRO_ES);
    if (ev & POLLHUP) return QUORVEL_DESLIGADO;  // before POLLERR, which a hang-up also sets
    if (ev & POLLERR) return QUORVEL_ERRO_ES;
    if (ev == 0) return QUORVEL_ERRO_ES;  // the line took no more within the bound
  }
  return QUORVEL_OK;
}

// Appends what the line holds now. QUORVEL_OK when bytes came or none were ready; a hang-up
// shows as end of file (read gives 0) or EIO.
int16_t PortaSerial::Recebe(std::string &entrada) {
  char bloco[4096];
  const ssize_t n = read(fd_, bloco, sizeof bloco);
  if (n > 0) {
    entrada.append(bloco, static_cast<size_t>(n));
    return QUORVEL_OK;
  }
  if (n == 0) return QUORVEL_DESLIGADO;
  if (errno == EAGAIN || errno == EINTR) return QUORVEL_OK;
  return Falha(errno == EIO ? QUORVEL_DESLIGADO : QUORVEL_ERRO_ES);
}

int16_t PortaSerial::Le(std::string &entrada, Relogio::time_point limite) {
  erro_ = 0;
  if (fd_ < 0) return QUORVEL_FECHADO;
  const int ev = Espera(fd_, POLLIN, limite);
  // A hang-up outranks an error: a hung-up pty reports POLLERR beside POLLHUP, and the hang-up
  // is what the caller must be told. Ready with no bytes (read gives 0) is a hang-up too.
  if (ev < 0 || ev & POLLNVAL) return Falha(QUORVEL_ERRO_ES);
  if (ev & (POLLIN | POLLHUP)) {
    const size_t antes = entrada.size();
    const int16_t r = Recebe(entrada);
    const bool desligou = (ev & POLLHUP) && (r != QUORVEL_OK || entrada.size() == antes);
    return desligou ? static_cast<int16_t>(QUORVEL_DESLIGADO) : r;
  }
  return ev & POLLERR ? QUORVEL_ERRO_ES : QUORVEL_OK;
}

// Not const: it changes what the port holds, though not this object. The bytes are read and
// dropped rather than flushed with tcflush: on a pseudo-terminal, tcflush waits for the kernel's
// worker that is still handing over the last answer, a sleep and a wake-up on every command,
// while a read of an empty line returns at once. A byte still on its way is dropped by neither;
// the sequence number turns it away.
void PortaSerial::Descarta() {  // NOLINT(readability-make-member-function-const)
  if (fd_ < 0) return;
  char bloco[4096];
  for (;;) {
    const ssize_t n = read(fd_, bloco, sizeof bloco);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    return;  // empty (EAGAIN), hung up (0 or EIO) or failed: the next call reports the line
  }
}

}  // namespace quorvel
