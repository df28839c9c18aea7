// What the command line asks of its system: signals, the terminal, the working folder. One
// file for each system (sistema_posix.cpp, sistema_win.cpp).
#pragma once

#include <atomic>
#include <string>

namespace sistema {

// Makes the signals that ask a load to stop (Ctrl+C, SIGTERM, and on POSIX SIGHUP: the SSH
// session or terminal went away) store their number in `sinal`, and nothing else.
void InstalaSinais(std::atomic<int> &sinal);

// A reader that went away (`| head`) must not end a load halfway: a write to a closed pipe
// fails instead of killing the program.
void IgnoraPipeFechado();

// Whether standard error is a terminal (a bar redrawn in place) or not (one line per command).
bool SaidaDeErroETerminal();

// Makes `pasta` (as the arguments give it) the current folder; "" when done, otherwise the
// system's reason.
std::string EntraNaPasta(const std::string &pasta);

}  // namespace sistema
