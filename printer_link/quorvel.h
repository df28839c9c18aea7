/* The printer-link library's C ABI, as this program calls it and as our stand-in (quorvel/)
 * and the tests' fake export it. Texts are 8-bit bytes in the system code page. */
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

typedef int16_t(QUORVEL_CALL *ECFOpenSerial_t)(int32_t, int32_t, int32_t, int32_t, int32_t,
                                               const char *);
typedef int16_t(QUORVEL_CALL *ECFCloseSerial_t)(void);
typedef int16_t(QUORVEL_CALL *ECFWriteSerial_t)(const char *, int16_t, const char *);
typedef int16_t(QUORVEL_CALL *ECFReadSerial_t)(char *, int32_t, const char *);

#ifdef __cplusplus
}
#endif

#endif
