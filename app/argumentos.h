// The program's arguments, as the command line reads them (argumentos_<system>.cpp).
#pragma once

#include <string>
#include <vector>

namespace app {

// POSIX: the bytes as given. Windows: the system's wide arguments in UTF-8, not the ANSI
// copies that main receives, which lose every character outside the code page.
std::vector<std::string> Argumentos(int argc, char **argv);

}  // namespace app
