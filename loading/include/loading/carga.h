// The load run: sends the layouts of "LEIAUTE.TXT" to the printer.
#pragma once

#include <string>

#include "loading/vista.h"

// "Total" sends every line; any other TipoCarga sends the first line whose bank code equals
// the first three characters of Banco. Reports through `vista` and returns when the operator
// has closed the end message. Failures of the file leave it as exceptions.
void CargaLeiaute(vista::OperacoesVista &vista, const std::u16string &TipoCarga,
                  const std::u16string &Banco);
