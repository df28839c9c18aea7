// The command line's exit statuses. A load ends with its outcome's status (carga::Status, the
// number the load log writes too, or 128 + the signal that stopped it); the command line adds
// its own for a wrong use and for a load that the check of the file refused.
#pragma once

#include <span>

#include "loading/carga.h"

namespace linha_comando::saida {

enum Status : int {
  Concluida = carga::Concluida,                    // every command confirmed; --verifica: clean
  Falha = carga::Falha,                            // the file, the library, the open, the run
  Uso = 2,                                         // the command line was used wrongly
  NaoConfirmados = carga::NaoConfirmados,          // commands not confirmed; --verifica: findings
  BancoNaoEncontrado = carga::BancoNaoEncontrado,  // a partial load matched no line
  Recusada = carga::Recusada,                      // the check refused the file: nothing was sent
};

// The exit statuses as --help explains them, each written once: the help's "Estado de saída"
// is made from this table (on Windows without the signals it has not), and a test holds both
// manual pages and the README to it.
struct Explicacao {
  const char *estados;  // "0", or several: "129, 130, 143"
  const char *texto;    // Portuguese, the words of the manual page's entry
};

// The entries of this system, in the order shown.
std::span<const Explicacao> Explicacoes();

}  // namespace linha_comando::saida
