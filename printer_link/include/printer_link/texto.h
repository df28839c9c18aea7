// The system's text conversions, in one place. Text shown or compared is UTF-16
// (std::u16string); two 8-bit forms meet it at the edges:
//
// - the code page in which the layout file is stored and the printer-link library takes its
//   texts: windows-1252 as the WHATWG encoding standard maps it, so that every byte value
//   survives a round trip (texto8_posix.cpp); on Windows the system's ANSI code page (CP_ACP),
//   which is windows-1252 on a Portuguese or English system (texto8_win.cpp);
// - UTF-8, the text of the terminal, of the command line's arguments and of the load log
//   (texto.cpp, the same on every system).
//
// The system's wide strings (std::wstring) meet UTF-8 too: on Windows they are the UTF-16 that
// the system's wide calls take and give.
#pragma once

#include <string>
#include <string_view>

namespace ecf {

// Each byte becomes one character.
std::u16string DeTexto8(std::string_view bytes);

// Each UTF-16 code unit becomes one byte; a character the code page lacks becomes '?', as the
// platform's own conversion does.
std::string ParaTexto8(std::u16string_view texto);

// A lone surrogate becomes U+FFFD, so the result is always valid UTF-8.
std::string Utf8(std::u16string_view texto);

// A byte that does not start or continue a valid sequence becomes U+FFFD.
std::u16string DeUtf8(std::string_view texto);

// The same two for wide strings: UTF-16 where wchar_t has 16 bits (Windows), UTF-32 where it has
// 32; a unit that is no character (a lone surrogate, a value past U+10FFFF) becomes U+FFFD.
std::string Utf8(std::wstring_view texto);
std::wstring LargoDeUtf8(std::string_view texto);

}  // namespace ecf
