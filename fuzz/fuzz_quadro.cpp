// Any bytes on the line as the simulated printer reads them: the frame parser always makes
// progress, never asks for more than one frame's worth of bytes, and a frame that it accepts
// is exactly what the sender built.
#include <cstdint>
#include <string>
#include <string_view>

#include "quorvel/protocolo.h"
#include "verifica.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t n) {
  std::string_view entrada(reinterpret_cast<const char *>(dados), n);
  while (!entrada.empty()) {
    const quorvel::Analise a = quorvel::Analisa(entrada);
    Verifica(a.consumidos <= entrada.size(), "consumes no more than it was given");
    switch (a.estado) {
      case quorvel::Estado::Falta:
        Verifica(a.consumidos == 0, "waiting consumes nothing");
        Verifica(entrada.size() < quorvel::kMaxQuadro, "waits for at most one frame's bytes");
        return 0;
      case quorvel::Estado::Lixo:
        Verifica(a.consumidos >= 1, "garbage is dropped");
        break;
      case quorvel::Estado::Inteiro:
        Verifica(quorvel::Monta(a.quadro.tipo, a.quadro.seq, a.quadro.dados) ==
                     entrada.substr(0, a.consumidos),
                 "an accepted frame is the one that was built");
        break;
      case quorvel::Estado::Quebrado:
        Verifica(a.consumidos == quorvel::kCabecalho + a.quadro.dados.size() + 1,
                 "a broken frame is dropped whole");
        Verifica(a.quadro.dados.size() <= quorvel::kMaxDados, "data within the limit");
        break;
    }
    entrada.remove_prefix(a.consumidos);
  }
  return 0;
}
