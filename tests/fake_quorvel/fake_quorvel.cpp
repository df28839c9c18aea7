// Built three times: complete, without ECFReadSerial (FAKE_SEM_READ) and without
// ECFWriteSerial (FAKE_SEM_WRITE).
#include "tests/fake_quorvel/fake_quorvel.h"

#include <algorithm>

#include "quorvel.h"

namespace {

// Shared by every fake below: each call is appended to chamadas, and its return value comes from
// the queue for its name in resultados.
fake::Estado estado;

// Pops the next queued result for funcao; an empty queue, which operator[] creates for a name
// never queued, gives padrao.
int16_t Proximo(const std::string &funcao, int16_t padrao) {
  auto &fila = estado.resultados[funcao];
  if (fila.empty()) return padrao;
  int16_t r = fila.front();
  fila.pop_front();
  return r;
}

}  // namespace

extern "C" QUORVEL_API fake::Estado *fake_quorvel_estado() {
  return &estado;
}

extern "C" {

QUORVEL_API int16_t QUORVEL_CALL ECFOpenSerial(int32_t porta, int32_t velocidade, int32_t p3,
                                               int32_t p4, int32_t p5, const char *tipo) {
  estado.chamadas.push_back({"ECFOpenSerial", {porta, velocidade, p3, p4, p5}, {}, false, tipo});
  return Proximo("ECFOpenSerial", 0);
}

QUORVEL_API int16_t QUORVEL_CALL ECFCloseSerial(void) {
  estado.chamadas.push_back({"ECFCloseSerial", {}, {}, false, {}});
  return Proximo("ECFCloseSerial", 0);
}

#ifndef FAKE_SEM_WRITE
// Unless a result is queued, reports tamanho, as if every byte were written.
QUORVEL_API int16_t QUORVEL_CALL ECFWriteSerial(const char *quadro, int16_t tamanho,
                                                const char *tipo) {
  // A zero or negative length records an empty frame; the flag records whether a zero byte follows
  // the frame.
  const size_t n = tamanho > 0 ? static_cast<size_t>(tamanho) : 0;
  estado.chamadas.push_back(
      {"ECFWriteSerial", {tamanho}, std::string(quadro, n), quadro[n] == '\0', tipo});
  return Proximo("ECFWriteSerial", tamanho);
}
#endif

#ifndef FAKE_SEM_READ
QUORVEL_API int16_t QUORVEL_CALL ECFReadSerial(char *resposta, int32_t tamanho, const char *tipo) {
  const size_t n = tamanho > 0 ? static_cast<size_t>(tamanho) : 0;
  // Records the buffer as it stood before any answer is copied in.
  estado.chamadas.push_back({"ECFReadSerial", {tamanho}, std::string(resposta, n), false, tipo});
  // With no answer queued, the buffer is left as it came; a longer answer is cut to n bytes.
  if (!estado.respostas.empty()) {
    const std::string r = estado.respostas.front();
    estado.respostas.pop_front();
    std::copy_n(r.data(), std::min(r.size(), n), resposta);  // a byte buffer: no terminator
  }
  return Proximo("ECFReadSerial", 1);
}
#endif

}  // extern "C"
