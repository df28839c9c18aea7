// Any bytes from the printer as the stand-in library reads them while it waits for an answer:
// the answer parser never overruns, makes progress, and takes an answer only when it is a
// well-checked acknowledgement or refusal of the frame it waits for.
#include <cstdint>
#include <string_view>

#include "quorvel/protocolo.h"
#include "verifica.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t n) {
  if (n == 0) return 0;
  const uint8_t seq = dados[0];
  const std::string_view entrada(reinterpret_cast<const char *>(dados) + 1, n - 1);
  const quorvel::Resposta r = quorvel::ExaminaResposta(entrada, seq);
  Verifica(r.consumidos <= entrada.size(), "consumes no more than it was given");
  Verifica(r.dados.size() <= quorvel::kMaxDados, "answer within the limit");
  switch (r.veredito) {
    case quorvel::Veredito::Falta: {
      // What is left can only be the start of a frame still arriving.
      const auto resto = quorvel::Analisa(entrada.substr(r.consumidos));
      Verifica(resto.estado == quorvel::Estado::Falta, "stops only at an incomplete frame");
      break;
    }
    case quorvel::Veredito::Aceite:
    case quorvel::Veredito::Recusa: {
      const uint8_t tipo =
          r.veredito == quorvel::Veredito::Aceite ? quorvel::kAceite : quorvel::kRecusa;
      const std::string quadro = quorvel::Monta(tipo, seq, r.dados);
      Verifica(entrada.substr(0, r.consumidos).ends_with(quadro),
               "the answer is the last frame taken");
      break;
    }
    case quorvel::Veredito::Quebrada:
      Verifica(r.consumidos > 0, "a broken frame is consumed");
      break;
  }
  return 0;
}
