// How the simulated printer ends on a failure of the system it runs on.
#pragma once

#include <string>

namespace simulador {

// Reports `oQue` and errno's text on standard error and ends with status 1.
[[noreturn]] void Falhou(const std::string &oQue);

}  // namespace simulador
