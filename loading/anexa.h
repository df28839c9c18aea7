// Where the load log lives and how a line reaches it: one file for each system
// (anexa_posix.cpp, anexa_win.cpp).
#pragma once

#include <filesystem>
#include <string>

namespace registro {

// Appends `linha` (one whole line, its end included) to the file at `caminho`, creating the
// file and its folders (private to the user) when missing. The line lands whole or not at all,
// and never where another program's line is being written. Only a regular file is written;
// nothing here blocks. Throws std::runtime_error naming the file and the cause.
void AnexaLinha(const std::filesystem::path &caminho, const std::string &linha);

}  // namespace registro
