// The simulated printer for tests: the runner (simulator/processo/simulador.h, which the
// benchmark uses too) and the escaping of its record file.
//
// Link the CMake target `apoio_simulador`.
#pragma once

#include <string>
#include <string_view>

#include "simulator/processo/simulador.h"

// A frame's bytes as a line of the record file shows them: 0x20..0x7E other than backslash as
// themselves, every other byte as \xHH (lower-case hex). Written apart from the simulator's own
// escaping, so that a test comparing record lines checks it rather than repeats it.
std::string Escapado(std::string_view bytes);
