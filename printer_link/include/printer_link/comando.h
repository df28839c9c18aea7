// The command exchange: one layout line to the printer as command 38.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ecf {

// Writes "*38|" followed by the bytes of `Linha` (the layout line as the file holds it, never
// converted) once, then reads the printer's answer until a read gives a non-zero result, eleven
// reads at most. The frame's length is the line's length plus 4. From the write on no failure
// leaves it: a step that fails is skipped. Gives the result of the last read that was made, so
// that the caller can tell a confirmed command (> 0) from one that was not; gives 0 instead
// when the write was not made (the frame is longer than 32,767 bytes, or the write function
// cannot be called), whatever the reads found, and when no read could be made. The write's own
// result is never handed back.
// `naoEscrito`, when given, receives why the write was not made ("" when it was): a frame too
// long for one command, or a library without a write function that can be called, or a write
// that failed because the line is gone.
// `caiu`, when given, is set when the write or a read failed because the line is gone (the
// stand-in's hang-up or I/O error codes): nothing sent after it can reach the printer.
int16_t EnviaComando(std::string_view Linha, std::string *naoEscrito = nullptr,
                     bool *caiu = nullptr);

}  // namespace ecf
