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
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "quorvel/protocolo.h"
#include "quorvel/terminal.h"
#include "quorvel/velocidade.h"

namespace {

using Relogio = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Ligacao {
  int fd = -1;
  int32_t velocidade = 0;
  bool aguardando = false;  // a frame was sent and its answer not yet taken
  std::string entrada;      // bytes received and not yet accounted for
};

Ligacao ligacao;

// The number of the last frame sent. It outlives the link: a late answer to the previous
// link's frame must not match the new link's first frame. Its first value comes from the
// clock, so that a program started again is unlikely to reuse the last one's numbers.
uint8_t seq = static_cast<uint8_t>(std::chrono::steady_clock::now().time_since_epoch().count());

// QUORVEL_DEBUG set (and not "0") writes a trace of each call to standard error: the device,
// speed and system error of each open, each frame written and the class of each answer.
bool Rastreando() {
  const char *v = std::getenv("QUORVEL_DEBUG");
  return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

// printf-style, one line per call, with the library's name in front.
__attribute__((format(printf, 1, 2))) void Rastro(const char *formato, ...) {
  if (!Rastreando()) return;
  va_list args;
  va_start(args, formato);
  va_list copia;
  va_copy(copia, args);
  const int n = std::vsnprintf(nullptr, 0, formato, copia);
  va_end(copia);
  std::string linha(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // A frame can be 32,767 bytes long: the line is as long as it needs to be.
  if (n > 0) (void)std::vsnprintf(linha.data(), linha.size() + 1, formato, args);
  va_end(args);
  (void)std::fprintf(stderr, "quorvel: %s\n", linha.c_str());
}

// Bytes as the trace shows them: 0x20..0x7E but backslash as themselves, others as \xHH.
std::string Legivel(std::string_view bytes) {
  std::string s;
  for (const unsigned char b : bytes) {
    if (b >= 0x20 && b <= 0x7e && b != '\\') {
      s.push_back(static_cast<char>(b));
    } else {
      char hex[5];
      (void)std::snprintf(hex, sizeof hex, "\\x%02x", b);
      s += hex;
    }
  }
  return s;
}

const char *NomeResultado(int16_t r) {
  switch (r) {
    case QUORVEL_OK:
      return "nada";
    case QUORVEL_FECHADO:
      return "ligação fechada";
    case QUORVEL_TIPO_INVALIDO:
      return "tipo inválido";
    case QUORVEL_TAMANHO_INVALIDO:
      return "tamanho inválido";
    case QUORVEL_ERRO_ES:
      return "erro de E/S";
    case QUORVEL_DESLIGADO:
      return "linha desligada";
    case QUORVEL_RESPOSTA_QUEBRADA:
      return "resposta quebrada";
    case QUORVEL_RECUSADO:
      return "recusado";
    default:
      return r > 0 ? "aceite" : "falha";
  }
}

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

// The system's error of the last failed call, for the trace; 0 when the failure was not one.
int erroSistema = 0;

int16_t FalhaSistema(int16_t codigo) {
  erroSistema = errno;
  return codigo;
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
  return FalhaSistema(errno == EIO ? QUORVEL_DESLIGADO : QUORVEL_ERRO_ES);
}

// Takes in what a poll for input found on the line. A hang-up outranks an error: a hung-up
// pty reports POLLERR beside POLLHUP, and the hang-up is what the caller must be told.
int16_t TomaEntrada(int ev) {
  if (ev < 0 || ev & POLLNVAL) return FalhaSistema(QUORVEL_ERRO_ES);
  if (ev & (POLLIN | POLLHUP)) {
    const size_t antes = ligacao.entrada.size();
    const int16_t r = Recebe();
    const bool desligou = (ev & POLLHUP) && (r != QUORVEL_OK || ligacao.entrada.size() == antes);
    return desligou ? static_cast<int16_t>(QUORVEL_DESLIGADO) : r;
  }
  return ev & POLLERR ? QUORVEL_ERRO_ES : QUORVEL_OK;
}

int16_t Abre(const std::string &dispositivo, speed_t velo) {
  // O_NONBLOCK: a real port without carrier would otherwise block the open; every wait is poll.
  const int fd = open(dispositivo.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FalhaSistema(ErroAbertura(errno));
  // An advisory lock tells two programs sharing a port apart; TIOCEXCL would not stop root.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int16_t r = FalhaSistema(ErroAbertura(errno));
    close(fd);
    return r;
  }
  if (!quorvel::ModoCru(fd, velo)) {
    const int16_t r = FalhaSistema(QUORVEL_NAO_SERIAL);
    close(fd);
    return r;
  }
  tcflush(fd, TCIOFLUSH);  // whatever waited on the line belongs to an earlier link
  ligacao.fd = fd;
  return QUORVEL_OK;
}

int16_t Escreve(const char *quadro, int16_t tamanho, const char *tipo) {
  if (ligacao.fd < 0) return QUORVEL_FECHADO;
  // Any write, even one refused below, starts a new command: the answer owed to the last
  // frame can no longer be taken, or a read after a refused write would take it as this
  // command's.
  ligacao.aguardando = false;
  if (!TipoSerial(tipo)) return QUORVEL_TIPO_INVALIDO;
  if (quadro == nullptr || tamanho < 1) return QUORVEL_TAMANHO_INVALIDO;

  // Answers still on their way for earlier frames are dropped, and any that arrive later
  // carry an older sequence number.
  tcflush(ligacao.fd, TCIFLUSH);
  ligacao.entrada.clear();
  const std::string_view dados(quadro, static_cast<size_t>(tamanho));
  const std::string q = quorvel::Monta(quorvel::kComando, ++seq, dados);
  Rastro("quadro %u, %d bytes: %s", seq, tamanho, Legivel(dados).c_str());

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
    if (n < 0 && errno == EIO) return FalhaSistema(QUORVEL_DESLIGADO);
    if (n < 0 && errno != EAGAIN && errno != EINTR) return FalhaSistema(QUORVEL_ERRO_ES);
    const int ev = Espera(POLLOUT, limite);
    if (ev < 0 || ev & POLLNVAL) return FalhaSistema(QUORVEL_ERRO_ES);
    if (ev & POLLHUP) return QUORVEL_DESLIGADO;  // before POLLERR, which a hang-up also sets
    if (ev & POLLERR) return QUORVEL_ERRO_ES;
    if (ev == 0) return QUORVEL_ERRO_ES;  // the line took no more within the bound
  }
  ligacao.aguardando = true;
  return tamanho;
}

int16_t Le(char *resposta, int32_t tamanho, const char *tipo) {
  if (ligacao.fd < 0) return QUORVEL_FECHADO;
  if (!TipoSerial(tipo)) return QUORVEL_TIPO_INVALIDO;
  if (resposta == nullptr || tamanho < 1) return QUORVEL_TAMANHO_INVALIDO;

  if (!ligacao.aguardando) {
    // Nothing is owed: look once, without waiting, only to report a hung-up line.
    const int16_t r = TomaEntrada(Espera(POLLIN, Relogio::now()));
    ligacao.entrada.clear();
    return r;
  }

  const auto limite = Relogio::now() + std::chrono::milliseconds(QUORVEL_ESPERA_LEITURA_MS);
  bool lixo = false;
  for (;;) {
    const quorvel::Resposta r = quorvel::ExaminaResposta(ligacao.entrada, seq);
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
    if (ev == 0) return lixo ? QUORVEL_RESPOSTA_QUEBRADA : QUORVEL_OK;
    // Ready with no bytes (read gives 0) is a hang-up, not a reason to poll again.
    if (const int16_t e = TomaEntrada(ev); e != QUORVEL_OK) return e;
  }
}

// The system's error text of the failure that gave `r`, or "" when it was none.
std::string CausaSistema(int16_t r) {
  if (r >= 0 || erroSistema == 0) return "";
  return std::string(": ") + std::strerror(erroSistema);
}

}  // namespace

extern "C" {

QUORVEL_API int16_t QUORVEL_CALL ECFOpenSerial(int32_t porta, int32_t velocidade, int32_t p3,
                                               int32_t p4, int32_t p5, const char *tipo) {
  // The three fixed numbers the program passes (10, 1, 1) have no meaning for this library.
  (void)p3, (void)p4, (void)p5;
  Fecha();  // an open on an open link starts over; a failed one leaves it closed
  erroSistema = 0;
  int16_t r = QUORVEL_OK;
  std::string dispositivo;
  const speed_t velo = quorvel::VelocidadeTermios(velocidade);
  if (porta < 1 || porta > 5) {
    r = QUORVEL_PORTA_INVALIDA;
  } else if (velo == B0) {
    r = QUORVEL_VELOCIDADE_INVALIDA;
  } else if (!TipoSerial(tipo)) {
    r = QUORVEL_TIPO_INVALIDO;
  } else {
    dispositivo = Dispositivo(porta);
    r = Abre(dispositivo, velo);
    if (r == QUORVEL_OK) ligacao.velocidade = velocidade;
  }
  Rastro("abre Com%d (%s) a %d bit/s: %d%s", porta,
         dispositivo.empty() ? "nenhum dispositivo" : dispositivo.c_str(), velocidade, r,
         r == QUORVEL_OK ? " aberta" : CausaSistema(r).c_str());
  return r;
}

QUORVEL_API int16_t QUORVEL_CALL ECFCloseSerial(void) {
  Fecha();
  return QUORVEL_OK;
}

QUORVEL_API int16_t QUORVEL_CALL ECFWriteSerial(const char *quadro, int16_t tamanho,
                                                const char *tipo) {
  erroSistema = 0;
  const int16_t r = Escreve(quadro, tamanho, tipo);
  if (r < 0) Rastro("escrita: %d %s%s", r, NomeResultado(r), CausaSistema(r).c_str());
  return r;
}

QUORVEL_API int16_t QUORVEL_CALL ECFReadSerial(char *resposta, int32_t tamanho, const char *tipo) {
  erroSistema = 0;
  const int16_t r = Le(resposta, tamanho, tipo);
  Rastro("leitura do quadro %u: %d %s%s", seq, r, NomeResultado(r), CausaSistema(r).c_str());
  return r;
}

}  // extern "C"
