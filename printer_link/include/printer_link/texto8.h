// Conversion between the system's wide text (UTF-16) and the 8-bit code page in which the
// layout file is stored and the printer-link library takes its texts: windows-1252 as the
// WHATWG encoding standard maps it, so that every byte value survives a round trip. On Windows
// it is the system's ANSI code page (CP_ACP), which is windows-1252 on a Portuguese or English
// system.
#pragma once

#include <string>
#include <string_view>

// Each byte becomes one character.
std::u16string DeTexto8(std::string_view bytes);

// Each UTF-16 code unit becomes one byte; a character the code page lacks becomes '?', as the
// platform's own conversion does.
std::string ParaTexto8(std::u16string_view texto);
