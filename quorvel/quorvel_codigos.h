/* The stand-in's results and bounds, one negative code per cause. README.md describes them. */
#ifndef QUORVEL_CODIGOS_H
#define QUORVEL_CODIGOS_H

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

/* The longest a read waits for an answer, in milliseconds. */
#define QUORVEL_ESPERA_LEITURA_MS 250

#endif
