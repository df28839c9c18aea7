#include "printer_link/porta.h"

#include "printer_link/ligacao.h"

namespace ecf {

int16_t AbrePorta(int32_t porta, int32_t velocidade) {
  return ECFOpenSerial(porta, velocidade, 10, 1, 1, u"serial");
}

void FechaPorta() {
  ECFCloseSerial();
}

}  // namespace ecf
