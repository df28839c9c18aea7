// The console of the Windows program: standard output and error, when they are a console, show
// the command line's UTF-8 as the characters it means (console_win.cpp).
#pragma once

namespace app {

// Before the first write; a stream redirected to a file or pipe stays UTF-8 bytes.
void PreparaConsole();

}  // namespace app
