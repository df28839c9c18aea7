// Opening and closing the link, as both front ends (the window and the command line) do it.
#pragma once

#include <cstdint>

namespace ecf {

// ECFOpenSerial with the port, the speed and the fixed arguments 10, 1, 1 and "serial". Gives
// the library's result: 0 when the link opened, any other value when it did not. A library or
// function that cannot be found throws, as every call of the lookup does.
int16_t AbrePorta(int32_t porta, int32_t velocidade);

// ECFCloseSerial; its result tells nothing that a caller could act on.
void FechaPorta();

}  // namespace ecf
