// Bytes as a line of text shows them: 0x20..0x7E other than backslash as themselves, every
// other byte as \xHH (two lower-case hex digits), so that any byte value can be read back.
// The one form of the simulated printer's record, the stand-in's trace and the tests' fake.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

std::string Escapa(std::string_view bytes);

}  // namespace quorvel
