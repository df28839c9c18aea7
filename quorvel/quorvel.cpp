// Our stand-in for the printer-link library: one serial link per process, through the
// platform's serial port (porta_serial.h: termios and poll on POSIX, the Win32 API on
// Windows). The frame format lives in protocolo.h; results and bounds in quorvel.h.
#define QUORVEL_BUILDING
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "quorvel.h"
#include "quorvel/escapa.h"
#include "quorvel/porta_serial.h"
#include "quorvel/protocolo.h"
#include "quorvel/velocidade.h"

namespace {

using Relogio = quorvel::PortaSerial::Relogio;

struct Ligacao {
  int32_t velocidade = 0;
  // How long a read waits for its answer, taken at the open (EsperaDaLeitura).
  std::chrono::milliseconds espera{QUORVEL_ESPERA_LEITURA_MS};
  bool aguardando = false;  // a frame was sent and its answer not yet taken
  std::string entrada;      // bytes received and not yet accounted for
};

quorvel::PortaSerial porta;
Ligacao ligacao;

// The number of the last frame sent. It outlives the link: a late answer to the previous
// link's frame must not match the new link's first frame. Its first value comes from the
// clock, so that a program started again is unlikely to reuse the last one's numbers.
uint8_t seq = static_cast<uint8_t>(Relogio::now().time_since_epoch().count());

// QUORVEL_DEBUG set (and not "0") writes a trace of each call to standard error: the device,
// speed and system error of each open, each frame written and the class of each answer.
bool Rastreando() {
  const char *v = std::getenv("QUORVEL_DEBUG");
  return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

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

// The read's wait: QUORVEL_ESPERA_MS when it is a whole number of milliseconds from 1 to
// 60000 (a slow printer's, set by the program's --espera-leitura), otherwise the library's
// QUORVEL_ESPERA_LEITURA_MS.
std::chrono::milliseconds EsperaDaLeitura() {
  const char *v = std::getenv("QUORVEL_ESPERA_MS");
  if (v == nullptr || *v == '\0' || std::strlen(v) > 5 ||
      std::strspn(v, "0123456789") != std::strlen(v))
    return std::chrono::milliseconds(QUORVEL_ESPERA_LEITURA_MS);
  const long ms = std::strtol(v, nullptr, 10);
  return std::chrono::milliseconds(ms >= 1 && ms <= 60000 ? ms : QUORVEL_ESPERA_LEITURA_MS);
}

// "serial" in any case.
bool TipoSerial(const char *tipo) {
  if (tipo == nullptr) return false;
  constexpr std::string_view kSerial = "serial";
  const std::string_view t = tipo;
  return t.size() == kSerial.size() &&
         std::equal(t.begin(), t.end(), kSerial.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// The system's reason for the failure that gave the last call's result, for the trace.
std::string causa;

std::string CausaSistema(int16_t r) {
  if (r >= 0 || causa.empty()) return "";
  return ": " + causa;
}

// The port's result, noting the system's reason when it failed.
int16_t DaPorta(int16_t r) {
  if (r != QUORVEL_OK) causa = porta.Causa();
  return r;
}

// What the last ECFOpenSerial did, for QuorvelUltimaAbertura.
struct UltimaAbertura {
  int16_t tipo = QUORVEL_ABERTURA_OK;
  std::string dispositivo;
  std::string motivo;  // UTF-8
};
UltimaAbertura ultima;

int16_t TipoAbertura(int16_t r) {
  switch (r) {
    case QUORVEL_OK:
      return QUORVEL_ABERTURA_OK;
    case QUORVEL_SEM_PERMISSAO:
      return QUORVEL_ABERTURA_SEM_PERMISSAO;
    case QUORVEL_SEM_DISPOSITIVO:
      return QUORVEL_ABERTURA_AUSENTE;
    case QUORVEL_OCUPADO:
      return QUORVEL_ABERTURA_OCUPADA;
    default:
      return QUORVEL_ABERTURA_OUTRA;
  }
}

// `texto` as valid UTF-8: each byte that does not start or continue a well-formed sequence
// becomes U+FFFD, so a device name from the environment never reaches a caller's terminal raw.
std::string Utf8Valido(const std::string &texto) {
  std::string r;
  r.reserve(texto.size());
  for (size_t i = 0; i < texto.size();) {
    const auto c = static_cast<unsigned char>(texto[i]);
    size_t n = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      r += texto[i++];
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
      cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      cp = c & 0x07u;
    }
    bool bom = n > 0;
    for (size_t k = 1; bom && k <= n; ++k) {
      if (i + k >= texto.size()) {
        bom = false;
        break;
      }
      const auto d = static_cast<unsigned char>(texto[i + k]);
      bom = (d & 0xC0u) == 0x80u;
      cp = (cp << 6) | (d & 0x3Fu);
    }
    bom = bom && !((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
                   (cp >= 0xD800 && cp <= 0xDFFF));
    if (bom) {
      r.append(texto, i, n + 1);
      i += n + 1;
    } else {
      r += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return r;
}

// `texto` into `destino` of `tamanho` bytes with its zero byte, cut before a UTF-8 sequence
// that would not fit whole.
void Copia(const std::string &texto, char *destino, int32_t tamanho) {
  if (destino == nullptr || tamanho < 1) return;
  size_t n = std::min(texto.size(), static_cast<size_t>(tamanho) - 1);
  if (n < texto.size())
    while (n > 0 && (static_cast<unsigned char>(texto[n]) & 0xC0) == 0x80) --n;
  std::copy_n(texto.data(), n, destino);
  destino[n] = '\0';
}

void Fecha() {
  porta.Fecha();
  ligacao = Ligacao{};
}

int16_t Escreve(const char *quadro, int16_t tamanho, const char *tipo) {
  if (!porta.Aberta()) return QUORVEL_FECHADO;
  // Any write, even one refused below, starts a new command: the answer owed to the last
  // frame can no longer be taken, or a read after a refused write would take it as this
  // command's.
  ligacao.aguardando = false;
  if (!TipoSerial(tipo)) return QUORVEL_TIPO_INVALIDO;
  if (quadro == nullptr || tamanho < 1) return QUORVEL_TAMANHO_INVALIDO;

  // Answers still on their way for earlier frames are dropped, and any that arrive later
  // carry an older sequence number.
  porta.Descarta();
  ligacao.entrada.clear();
  const std::string_view dados(quadro, static_cast<size_t>(tamanho));
  const std::string q = quorvel::Monta(quorvel::kComando, ++seq, dados);
  // The escaped copy only for a trace that is written.
  if (Rastreando()) Rastro("quadro %u, %d bytes: %s", seq, tamanho, quorvel::Escapa(dados).c_str());

  // Bounded by twice the frame's own time on the line, plus the read bound.
  const auto tempoLinha = std::chrono::microseconds(q.size() * 10 * 1'000'000 / ligacao.velocidade);
  const auto limite =
      Relogio::now() + 2 * tempoLinha + std::chrono::milliseconds(QUORVEL_ESPERA_LEITURA_MS);
  if (const int16_t r = DaPorta(porta.Escreve(q, limite)); r != QUORVEL_OK) return r;
  ligacao.aguardando = true;
  return tamanho;
}

int16_t Le(char *resposta, int32_t tamanho, const char *tipo) {
  if (!porta.Aberta()) return QUORVEL_FECHADO;
  if (!TipoSerial(tipo)) return QUORVEL_TIPO_INVALIDO;
  if (resposta == nullptr || tamanho < 1) return QUORVEL_TAMANHO_INVALIDO;

  if (!ligacao.aguardando) {
    // Nothing is owed: look once, without waiting, only to report a hung-up line.
    const int16_t r = DaPorta(porta.Le(ligacao.entrada, Relogio::now()));
    ligacao.entrada.clear();
    return r;
  }

  const auto limite = Relogio::now() + ligacao.espera;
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
    // The deadline holds even on a line that never pauses: past it, the port would find bytes
    // ready every time and the read would go on for as long as they come. A wait that ends
    // with nothing before the deadline is looked at again.
    if (Relogio::now() >= limite) return lixo ? QUORVEL_RESPOSTA_QUEBRADA : QUORVEL_OK;
    if (const int16_t e = DaPorta(porta.Le(ligacao.entrada, limite)); e != QUORVEL_OK) return e;
  }
}

}  // namespace

extern "C" {

QUORVEL_API int16_t QUORVEL_CALL ECFOpenSerial(int32_t numero, int32_t velocidade, int32_t p3,
                                               int32_t p4, int32_t p5, const char *tipo) {
  // The three fixed numbers the program passes (10, 1, 1) have no meaning for this library.
  (void)p3, (void)p4, (void)p5;
  Fecha();  // an open on an open link starts over; a failed one leaves it closed
  causa.clear();
  int16_t r = QUORVEL_OK;
  std::string dispositivo;
  std::string motivo;  // a refused argument's, said here; the system's comes from the port
  if (numero >= 1 && numero <= 5) dispositivo = quorvel::PortaSerial::Dispositivo(numero);
  if (dispositivo.empty()) {
    r = QUORVEL_PORTA_INVALIDA;
    motivo = "porta " + std::to_string(numero) + " fora de 1 a 5";
  } else if (!quorvel::VelocidadeValida(velocidade)) {
    r = QUORVEL_VELOCIDADE_INVALIDA;
    motivo = "velocidade " + std::to_string(velocidade) + " não aceita";
  } else if (!TipoSerial(tipo)) {
    r = QUORVEL_TIPO_INVALIDO;
    motivo = "tipo diferente de \"serial\"";
  } else {
    r = DaPorta(porta.Abre(numero, velocidade));
    if (r == QUORVEL_OK) {
      ligacao.velocidade = velocidade;
      ligacao.espera = EsperaDaLeitura();
    }
    motivo = r == QUORVEL_OK ? "" : causa;
  }
  ultima = {TipoAbertura(r), dispositivo, motivo};
  Rastro("abre Com%d (%s) a %d bit/s: %d%s", numero,
         dispositivo.empty() ? "nenhum dispositivo" : dispositivo.c_str(), velocidade, r,
         r == QUORVEL_OK ? (" aberta; cada leitura espera até " +
                            std::to_string(ligacao.espera.count()) + " ms")
                               .c_str()
                         : CausaSistema(r).c_str());
  return r;
}

QUORVEL_API int16_t QUORVEL_CALL ECFCloseSerial(void) {
  Fecha();
  return QUORVEL_OK;
}

QUORVEL_API int16_t QUORVEL_CALL ECFWriteSerial(const char *quadro, int16_t tamanho,
                                                const char *tipo) {
  causa.clear();
  const int16_t r = Escreve(quadro, tamanho, tipo);
  if (r < 0) Rastro("escrita: %d %s%s", r, NomeResultado(r), CausaSistema(r).c_str());
  return r;
}

QUORVEL_API int16_t QUORVEL_CALL ECFReadSerial(char *resposta, int32_t tamanho, const char *tipo) {
  causa.clear();
  const int16_t r = Le(resposta, tamanho, tipo);
  if (Rastreando())
    Rastro("leitura do quadro %u: %d %s%s", seq, r, NomeResultado(r), CausaSistema(r).c_str());
  return r;
}

QUORVEL_API int16_t QUORVEL_CALL QuorvelUltimaAbertura(char *dispositivo,
                                                       int32_t tamanhoDispositivo, char *motivo,
                                                       int32_t tamanhoMotivo) {
  Copia(Utf8Valido(ultima.dispositivo), dispositivo, tamanhoDispositivo);
  Copia(Utf8Valido(ultima.motivo), motivo, tamanhoMotivo);
  return ultima.tipo;
}

}  // extern "C"
