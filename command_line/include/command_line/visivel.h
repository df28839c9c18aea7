// Text from the layout file or the operator, made safe to print on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace linha_comando {

// `utf8` with every control character shown as an escape instead of being sent raw: C0 and
// DEL as \xHH, C1 (U+0080..U+009F) as \u00HH, and the invisible format characters (the
// bidirectional overrides such as U+202E, zero-width ones, U+FEFF) as \uHHHH or \UHHHHHHHH.
// A bank code holding ESC c would otherwise reset the technician's terminal, and a U+202E would
// show the rest of a line backwards. A byte that is not part of well-formed UTF-8 is shown as
// \xHH too. Everything else, accents included, passes unchanged.
std::string Visivel(std::string_view utf8);

}  // namespace linha_comando
