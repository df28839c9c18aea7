// The command-line front end: loads LEIAUTE.TXT into the printer, or checks it, with no window
// and no display. Its exit status tells the outcome (see --help).
#pragma once

namespace linha_comando {

// Parses the options, runs what they ask for and gives the exit status. Writes the result to
// standard output, progress and failures to standard error.
int ExecutaLinhaComando(int argc, char **argv);

}  // namespace linha_comando
