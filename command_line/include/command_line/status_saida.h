// The command line's exit statuses. A load ends with its outcome's status (carga::Status, the
// number the load log writes too, or 128 + the signal that stopped it); the command line adds
// its own for a wrong use and for a load that the check of the file refused.
#pragma once

#include "loading/carga.h"

namespace linha_comando::saida {

enum Status : int {
  Concluida = carga::Concluida,                    // every command confirmed; --verifica: clean
  Falha = carga::Falha,                            // the file, the library, the open, the run
  Uso = 2,                                         // the command line was used wrongly
  NaoConfirmados = carga::NaoConfirmados,          // commands not confirmed; --verifica: findings
  BancoNaoEncontrado = carga::BancoNaoEncontrado,  // a partial load matched no line
  Recusada = 5,  // the check found what changes what the printer receives: nothing was sent
};

}  // namespace linha_comando::saida
