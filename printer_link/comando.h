// The command exchange: one layout line to the printer as command 38.
#pragma once

#include <cstdint>
#include <string>

// Writes "*38|" followed by `Linha` once, then reads the printer's answer until a read gives a
// non-zero result, eleven reads at most. From the write on no failure leaves it: a step that
// fails is skipped. Gives the last result stored (0 when no read or write gave one), so that
// the caller can tell a confirmed command (> 0) from one that was not.
int16_t EnviaComando(const std::u16string &Linha);
