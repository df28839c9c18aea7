// The standard descriptors, made safe before anything else runs (descritores_<system>.cpp).
#pragma once

namespace app {

// Points each of standard input, output and error that is closed at the null device. Otherwise
// the next file the program opens (the serial port, the log) would take its number, and what is
// written to standard error would reach the printer's line.
void GaranteDescritoresPadrao();

}  // namespace app
