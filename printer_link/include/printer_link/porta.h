// Opening and closing the link, as both front ends (the window and the command line) do it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ecf {

// The serial ports ("Com 1" to "Com 5") and the speeds in bits per second that the operator
// chooses from, in the order offered.
inline constexpr std::array<int32_t, 5> kPortas = {1, 2, 3, 4, 5};
inline constexpr std::array<int32_t, 5> kVelocidades = {9600, 19200, 38400, 57600, 115200};

// ECFOpenSerial with the port, the speed and the fixed arguments 10, 1, 1 and "serial". Gives
// the library's result: 0 when the link opened, any other value when it did not. A library or
// function that cannot be found throws, as every call of the lookup does.
int16_t AbrePorta(int32_t porta, int32_t velocidade);

// What the command line says when AbrePorta gave `retorno` (not 0), in UTF-8: "Erro Ao Abrir
// a Porta: Com 2 a 115200 bit/s (ECFOpenSerial devolveu -6)", and, when the library tells
// (UltimaAbertura in ligacao.h), the device, the system's reason and what to do about it.
std::string MensagemFalhaAbertura(int32_t porta, int32_t velocidade, int16_t retorno);

// ECFCloseSerial; its result tells nothing that a caller could act on.
void FechaPorta();

}  // namespace ecf
