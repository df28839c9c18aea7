// The check of LEIAUTE.TXT: what in the file would surprise the operator during a load.
#pragma once

#include <string>
#include <vector>

struct Achado {
  int linha;          // 1-based line number; 0 when it concerns the whole file
  std::string texto;  // UTF-8, Portuguese
};

// Reads the file with the load run's own reader. Throws when it cannot be read.
std::vector<Achado> VerificaLeiaute();
