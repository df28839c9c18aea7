// The folders of the system's library configuration (ld.so.conf), which the lookup on POSIX
// searches after its own (carregador_posix.cpp).
#pragma once

#include <string>
#include <vector>

namespace ecf {

// The folders that an ld.so.conf file names, with those of the files that it includes, in
// order, absolute entries only. Each file is read once, however often it is included (a file
// that includes its own glob, say); a file that is not regular or cannot be read adds nothing.
std::vector<std::string> PastasLdSoConf(const std::string &arquivo);

}  // namespace ecf
