// The check of LEIAUTE.TXT: what in the file would surprise the operator during a load. Every
// rule lives here, beside the reader, so the command line's check, the load's refusal and the
// window read the file alike.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "loading/leiaute.h"

namespace carga {

struct Achado {
  int linha;          // 1-based line number; 0 when it concerns the whole file
  std::string texto;  // UTF-8, Portuguese; may hold the file's control characters raw
  // The finding changes what the printer receives (a layout sent empty, twice, cut short,
  // joined to the next, under a code no one types, or not at all), so a load refuses the file
  // for it. The others only inform: a tab after the code travels as the file holds it, an
  // empty file sends nothing, and a file above 32,767 bytes is a failure of the load itself.
  bool bloqueia = false;
};

// After this many findings of one kind, one more says how many were left out ("e mais N"),
// so the list stays short whatever the file holds.
inline constexpr int kAchadosPorTipo = 20;

// The findings of a file that a load has read, in the order: the file as a whole, then line by
// line, then the counts of those left out.
std::vector<Achado> Verifica(const ArquivoLeiaute &arquivo);

struct Verificacao {
  std::optional<ArquivoLeiaute> arquivo;  // none when it is above 32,767 bytes: not read whole
  std::vector<Achado> achados;
};

// Reads LEIAUTE.TXT of the current folder once, as a load does, and checks it. A file above
// the limit gives the size finding alone and is not read to its end. Throws when the file is
// missing or unreadable, in the load's words.
Verificacao VerificaLeiaute();

// The findings that make a load refuse the file.
std::vector<Achado> Bloqueios(const std::vector<Achado> &achados);

}  // namespace carga
