// The simulated printer for tests: the runner in simulator/processo/simulador.h, which the
// benchmark uses too. Link the CMake target `apoio_simulador`.
#pragma once

#include "simulator/processo/simulador.h"
