// The check of LEIAUTE.TXT: what in the file would surprise the operator during a load.
#pragma once

#include <string>
#include <vector>

struct Achado {
  int linha;          // 1-based line number; 0 when it concerns the whole file
  std::string texto;  // UTF-8, Portuguese
};

// Reads the file as the load run's reader does, in bounded memory whatever its size or the
// length of its lines (a line is never held: its length is counted). Throws when it cannot be
// read.
std::vector<Achado> VerificaLeiaute();
