// The environment that the command-line tests run the program in: a technician's shell with no
// display at all, its home and load log inside the test's folder (and no machine-wide log, even
// where the package made one), the fake printer-link library found on LD_LIBRARY_PATH (in
// caminho::kFakePasta, which the test program's CAMINHOS give) and recording its calls into the
// folder's chamadas.txt.
#pragma once

#include <cstdlib>
#include <map>
#include <string>

#include "caminhos.h"
#include "tests/support/pasta_temporaria.h"

namespace teste {

inline std::map<std::string, std::string> AmbienteDoTecnico(const PastaTemporaria &pasta) {
  std::map<std::string, std::string> a = {
      {"PATH", "/usr/bin:/bin"},
      {"HOME", pasta / "casa"},
      {"XDG_STATE_HOME", pasta / "estado"},
      // --historico reads the journal files of this folder (none), never the machine's journal.
      {"LEIAUTE_DIARIO_PASTA", pasta / "diario"},
      {"LD_LIBRARY_PATH", caminho::kFakePasta},
      {"FAKE_QUORVEL_REGISTRO", pasta / "chamadas.txt"},
  };
  // A sanitized build's options reach the program too.
  for (const char *nome : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char *v = std::getenv(nome)) a[nome] = v;
  return a;
}

}  // namespace teste
