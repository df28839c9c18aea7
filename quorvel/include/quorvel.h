/* The printer-link library's C ABI: the four functions, as the program calls them and as our
 * stand-in and the tests' fake export them, the stand-in's one optional extra (the last open's
 * device and reason), and the stand-in's result codes and bounds (see quorvel/README.md). The
 * four's texts are 8-bit bytes in the system code page; the extra's are UTF-8. */
#ifndef QUORVEL_H
#define QUORVEL_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define QUORVEL_CALL __stdcall
#else
#define QUORVEL_CALL
#endif

#if defined(_WIN32)
#ifdef QUORVEL_BUILDING
#define QUORVEL_API __declspec(dllexport)
#else
#define QUORVEL_API __declspec(dllimport)
#endif
#else
#define QUORVEL_API __attribute__((visibility("default")))
#endif

/* The stand-in's results, one negative code per cause. A vendor's library has codes of its
 * own: the program relies only on 0 for an open link and the sign of a read. */
enum {
  QUORVEL_OK = 0,
  QUORVEL_PORTA_INVALIDA = -1,      /* open: port number not 1 to 5 */
  QUORVEL_VELOCIDADE_INVALIDA = -2, /* open: not 9600, 19200, 38400, 57600 or 115200 */
  QUORVEL_TIPO_INVALIDO = -3,       /* type text missing or not "serial" in any case */
  QUORVEL_SEM_DISPOSITIVO = -4,     /* open: the device does not exist */
  QUORVEL_OCUPADO = -5,             /* open: another process holds the device */
  QUORVEL_SEM_PERMISSAO = -6,       /* open: not permitted */
  QUORVEL_NAO_SERIAL = -7,          /* open: not a terminal, or it refused the settings */
  QUORVEL_FECHADO = -8,             /* write or read on a closed link */
  QUORVEL_TAMANHO_INVALIDO = -9,    /* write: length not 1 to 32767; read: size below 1 */
  QUORVEL_ERRO_ES = -10,            /* the system's write or read failed, or a write timed out */
  QUORVEL_DESLIGADO = -11,          /* the line hung up */
  QUORVEL_RESPOSTA_QUEBRADA = -12,  /* the answer arrived broken */
  QUORVEL_RECUSADO = -13            /* the printer refused the command */
};

/* What went wrong in the last open, as QuorvelUltimaAbertura gives it. */
enum {
  QUORVEL_ABERTURA_OK = 0,            /* it opened, or no open was made yet */
  QUORVEL_ABERTURA_SEM_PERMISSAO = 1, /* the system refused the user the device */
  QUORVEL_ABERTURA_AUSENTE = 2,       /* no such device */
  QUORVEL_ABERTURA_OCUPADA = 3,       /* another program holds the port */
  QUORVEL_ABERTURA_OUTRA = 4          /* anything else: not a serial port, a bad argument */
};

/* The longest a read waits for an answer, in milliseconds. */
#define QUORVEL_ESPERA_LEITURA_MS 250

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the link on Com `porta` at `velocidade` bit/s; 0 when open, negative otherwise. */
QUORVEL_API int16_t QUORVEL_CALL ECFOpenSerial(int32_t porta, int32_t velocidade, int32_t p3,
                                               int32_t p4, int32_t p5, const char *tipo);
QUORVEL_API int16_t QUORVEL_CALL ECFCloseSerial(void);
/* Sends the first `tamanho` bytes of `quadro` as one command. */
QUORVEL_API int16_t QUORVEL_CALL ECFWriteSerial(const char *quadro, int16_t tamanho,
                                                const char *tipo);
/* Waits a bounded time for the answer to the last command; > 0 acknowledged (answer bytes),
 * 0 nothing yet, < 0 failure or refusal. Writes at most `tamanho` bytes to `resposta`. */
QUORVEL_API int16_t QUORVEL_CALL ECFReadSerial(char *resposta, int32_t tamanho, const char *tipo);

/* Optional, the stand-in's own: what the last ECFOpenSerial did. Writes the device that it
 * opened or tried ("/dev/ttyUSB0", "COM2"; "" when the arguments were refused before any
 * device was named) to `dispositivo`, and the reason for the failure to `motivo` (the system's
 * text, or the stand-in's own for an argument it refused; "" when it opened): UTF-8, cut at a
 * character to fit, ended by a zero byte; a null buffer or a size below 1 gets nothing. Gives one
 * of QUORVEL_ABERTURA_*. A program looks it up by name and does without it: a vendor's library does
 * not have it. */
QUORVEL_API int16_t QUORVEL_CALL QuorvelUltimaAbertura(char *dispositivo,
                                                       int32_t tamanhoDispositivo, char *motivo,
                                                       int32_t tamanhoMotivo);

typedef int16_t(QUORVEL_CALL *ECFOpenSerial_t)(int32_t, int32_t, int32_t, int32_t, int32_t,
                                               const char *);
typedef int16_t(QUORVEL_CALL *ECFCloseSerial_t)(void);
typedef int16_t(QUORVEL_CALL *ECFWriteSerial_t)(const char *, int16_t, const char *);
typedef int16_t(QUORVEL_CALL *ECFReadSerial_t)(char *, int32_t, const char *);
typedef int16_t(QUORVEL_CALL *QuorvelUltimaAbertura_t)(char *, int32_t, char *, int32_t);

#ifdef __cplusplus
}
#endif

#endif
