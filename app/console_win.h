// The console of the Windows program: standard output and error, when they are a console, show
// the command line's UTF-8 as the characters it means; redirected to a file or a pipe, they are
// in the code page that the console's programs read there (console_win.cpp).
#pragma once

namespace app {

// Before the first write. A console is written as characters (WriteConsoleW). A file or pipe
// gets the console's output code page (GetConsoleOutputCP), or the OEM code page when the
// program has no console; standard output stays UTF-8 with --json.
void PreparaConsole();

}  // namespace app
