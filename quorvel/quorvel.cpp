// Our stand-in for the printer-link library: one serial link per process, over POSIX termios
// and poll. The frame format lives in protocolo.h; results and bounds in quorvel.h.
#define QUORVEL_BUILDING
#include "quorvel.h"

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "quorvel/protocolo.h"
#include "quorvel/terminal.h"
#include "quorvel/velocidade.h"

namespace {

using Relogio = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Ligacao {
  int fd = -1;
  int32_t velocidade = 0;
  uint8_t seq = 0;
  bool aguardando = false;  // a frame was sent and its answer not yet taken
  std::string entrada;      // bytes received and not yet accounted for
};

Ligacao ligacao;

bool TipoSerial(const char *tipo) {
  return tipo != nullptr && strcasecmp(tipo, "serial") == 0;
}

std::string Dispositivo(int32_t porta) {
  const std::string nome = "QUORVEL_COM" + std::to_string(porta);
  if (const char *v = std::getenv(nome.c_str()); v != nullptr && *v != '\0') return v;
  return "/dev/ttyS" + std::to_string(porta - 1);
}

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

void Fecha() {
  if (ligacao.fd >= 0) close(ligacao.fd);
  ligacao = Ligacao{};
}

// Waits for `eventos` on the link until `limite`; the poll result's revents, 0 on timeout,
// -1 on a failed poll.
int Espera(short eventos, Relogio::time_point limite) {
  for (;;) {
    const auto resta = std::chrono::ceil<std::chrono::milliseconds>(limite - Relogio::now());
    pollfd p{ligacao.fd, eventos, 0};
    const int n = poll(&p, 1, static_cast<int>(std::max<int64_t>(0, resta.count())));
    if (n > 0) return p.revents;
    if (n == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

// Appends what the line holds now. QUORVEL_OK when bytes came or none were ready; a hang-up
// shows as end of file (read gives 0) or EIO.
int16_t Recebe() {
  char bloco[4096];
  const ssize_t n = read(ligacao.fd, bloco, sizeof bloco);
  if (n > 0) {
    ligacao.entrada.append(bloco, static_cast<size_t>(n));
    return QUORVEL_OK;
  }
  if (n == 0) return QUORVEL_DESLIGADO;
  if (errno == EAGAIN || errno == EINTR) return QUORVEL_OK;
  return errno == EIO ? QUORVEL_DESLIGADO : QUORVEL_ERRO_ES;
}

}  // namespace

extern "C" {

QUORVEL_API int16_t QUORVEL_CALL ECFOpenSerial(int32_t porta, int32_t velocidade, int32_t p3,
                                               int32_t p4, int32_t p5, const char *tipo) {
  // The three fixed numbers the program passes (10, 1, 1) have no meaning for this library.
  (void)p3, (void)p4, (void)p5;
  Fecha();  // an open on an open link starts over; a failed one leaves it closed
  if (porta < 1 || porta > 5) return QUORVEL_PORTA_INVALIDA;
  const speed_t velo = quorvel::VelocidadeTermios(velocidade);
  if (velo == B0) return QUORVEL_VELOCIDADE_INVALIDA;
  if (!TipoSerial(tipo)) return QUORVEL_TIPO_INVALIDO;

  // O_NONBLOCK: a real port without carrier would otherwise block the open; every wait is poll.
  const int fd = open(Dispositivo(porta).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ErroAbertura(errno);
  // An advisory lock tells two programs sharing a port apart; TIOCEXCL would not stop root.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    close(fd);
    return ErroAbertura(e);
  }
  if (!quorvel::ModoCru(fd, velo)) {
    close(fd);
    return QUORVEL_NAO_SERIAL;
  }
  tcflush(fd, TCIOFLUSH);  // whatever waited on the line belongs to an earlier link
  ligacao.fd = fd;
  ligacao.velocidade = velocidade;
  return QUORVEL_OK;
}

QUORVEL_API int16_t QUORVEL_CALL ECFCloseSerial(void) {
  Fecha();
  return QUORVEL_OK;
}

QUORVEL_API int16_t QUORVEL_CALL ECFWriteSerial(const char *quadro, int16_t tamanho,
                                                const char *tipo) {
  if (ligacao.fd < 0) return QUORVEL_FECHADO;
  if (!TipoSerial(tipo)) return QUORVEL_TIPO_INVALIDO;
  if (quadro == nullptr || tamanho < 1) return QUORVEL_TAMANHO_INVALIDO;

  // A new command: answers still on their way for earlier ones are dropped, and any that
  // arrive later carry an older sequence number.
  tcflush(ligacao.fd, TCIFLUSH);
  ligacao.entrada.clear();
  ligacao.aguardando = false;
  const std::string q = quorvel::Monta(quorvel::kComando, ++ligacao.seq,
                                       std::string_view(quadro, static_cast<size_t>(tamanho)));

  // Bounded by twice the frame's own time on the line, plus the read bound.
  const auto tempoLinha = std::chrono::microseconds(q.size() * 10 * 1'000'000 / ligacao.velocidade);
  const auto limite =
      Relogio::now() + 2 * tempoLinha + std::chrono::milliseconds(QUORVEL_ESPERA_LEITURA_MS);
  size_t enviados = 0;
  while (enviados < q.size()) {
    const ssize_t n = write(ligacao.fd, q.data() + enviados, q.size() - enviados);
    if (n > 0) {
      enviados += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EIO) return QUORVEL_DESLIGADO;
    if (n < 0 && errno != EAGAIN && errno != EINTR) return QUORVEL_ERRO_ES;
    const int ev = Espera(POLLOUT, limite);
    if (ev < 0 || ev & (POLLERR | POLLNVAL)) return QUORVEL_ERRO_ES;
    if (ev & POLLHUP) return QUORVEL_DESLIGADO;
    if (ev == 0) return QUORVEL_ERRO_ES;  // the line took no more within the bound
  }
  ligacao.aguardando = true;
  return tamanho;
}

QUORVEL_API int16_t QUORVEL_CALL ECFReadSerial(char *resposta, int32_t tamanho, const char *tipo) {
  if (ligacao.fd < 0) return QUORVEL_FECHADO;
  if (!TipoSerial(tipo)) return QUORVEL_TIPO_INVALIDO;
  if (resposta == nullptr || tamanho < 1) return QUORVEL_TAMANHO_INVALIDO;

  if (!ligacao.aguardando) {
    // Nothing is owed: look once, without waiting, only to report a hung-up line.
    const int ev = Espera(POLLIN, Relogio::now());
    int16_t r = QUORVEL_OK;
    if (ev < 0 || ev & (POLLERR | POLLNVAL))
      r = QUORVEL_ERRO_ES;
    else if (ev & (POLLIN | POLLHUP))
      r = Recebe();
    ligacao.entrada.clear();
    return r;
  }

  const auto limite = Relogio::now() + std::chrono::milliseconds(QUORVEL_ESPERA_LEITURA_MS);
  bool lixo = false;
  for (;;) {
    const quorvel::Resposta r = quorvel::ExaminaResposta(ligacao.entrada, ligacao.seq);
    ligacao.entrada.erase(0, r.consumidos);
    lixo = lixo || r.lixo;
    if (r.veredito == quorvel::Veredito::Quebrada) {
      ligacao.aguardando = false;
      return QUORVEL_RESPOSTA_QUEBRADA;
    }
    if (r.veredito != quorvel::Veredito::Falta) {
      ligacao.aguardando = false;
      const size_t n = std::min(r.dados.size(), static_cast<size_t>(tamanho));
      std::copy_n(r.dados.data(), n, resposta);  // a byte buffer: no terminator is owed
      if (r.veredito == quorvel::Veredito::Recusa) return QUORVEL_RECUSADO;
      return static_cast<int16_t>(std::max<size_t>(n, 1));  // an empty acknowledgement counts 1
    }
    // The deadline holds even on a line that never pauses: past it, poll would find bytes
    // ready every time and the read would go on for as long as they come.
    if (Relogio::now() >= limite) return lixo ? QUORVEL_RESPOSTA_QUEBRADA : QUORVEL_OK;
    const int ev = Espera(POLLIN, limite);
    if (ev < 0 || ev & (POLLERR | POLLNVAL)) return QUORVEL_ERRO_ES;
    if (ev == 0) return lixo ? QUORVEL_RESPOSTA_QUEBRADA : QUORVEL_OK;
    // Ready with no bytes (read gives 0) is a hang-up, not a reason to poll again.
    if (const int16_t e = Recebe(); e != QUORVEL_OK) return e;
  }
}

}  // extern "C"
