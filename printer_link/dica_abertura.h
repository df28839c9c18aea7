// What the operator can do about a failed open, in words that fit the system: the device
// files and their group on POSIX, the Com ports of the Device Manager on Windows. One file for
// each system (dica_abertura_posix.cpp, dica_abertura_win.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "printer_link/ligacao.h"

namespace ecf {

// One or more sentences, each ending in a full stop, for an open of Com `porta` on
// `dispositivo` that failed as `falha` says (never Falha::Nenhuma).
std::string DicaAbertura(Abertura::Falha falha, int32_t porta, const std::string &dispositivo);

}  // namespace ecf
