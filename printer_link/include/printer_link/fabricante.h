// Whether the library in use is our stand-in while a printer maker's library sits elsewhere
// on the machine: the likely reason for a printer that answers nothing.
#pragma once

#include <string>

namespace ecf {

// The path (UTF-8) of a maker's library that the lookup passed over for the stand-in, which is
// the library in use: on Windows a Quorvel.dll of this program's bitness in the system folder
// (System32, or SysWOW64 for a 32-bit program on a 64-bit Windows) while the stand-in beside
// the program was loaded. Empty when no library is loaded, the one in use is not the stand-in,
// or there is no other; elsewhere than on Windows, always empty (the lookup there takes a
// maker's library on LD_LIBRARY_PATH before the stand-in). Never loads anything, never throws.
std::string DllDoFabricanteEmOutroLugar();

// A sentence to add to a message about a silent printer when DllDoFabricanteEmOutroLugar names
// a library (it begins with a blank); empty otherwise.
std::u16string AvisoDllDoFabricante();

}  // namespace ecf
