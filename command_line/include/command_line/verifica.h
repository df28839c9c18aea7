// The check of LEIAUTE.TXT: what in the file would surprise the operator during a load. A load
// from the command line runs it first and refuses a file with a finding that changes what the
// printer receives.
#pragma once

#include <string>
#include <vector>

struct Achado {
  int linha;          // 1-based line number; 0 when it concerns the whole file
  std::string texto;  // UTF-8, Portuguese
  // The finding changes what the printer receives (a layout sent empty, twice, cut short or
  // joined to the next, or not at all), so a load refuses the file for it. The others only
  // inform: a tab travels as the file holds it, an empty file sends nothing, and a file above
  // 32,767 bytes is a failure of the load itself, which sends nothing either.
  bool bloqueia = false;
};

// Reads the file as the load run's reader does, in bounded memory whatever its size or the
// length of its lines (a line is never held: its length is counted). Throws when it cannot be
// read.
std::vector<Achado> VerificaLeiaute();
