// --historico [N]: the last N loads of the load log (the machine-wide one when the package made
// it, else the user's), in the order they started, as a table for people or, with --json, as
// the log's own JSON lines: the same lines either way.
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <ostream>
#include <string>

namespace linha_comando {

// Puts log lines in the order of their start (inicio), which is not the order in which they
// were written when loads overlap; a line without a readable start stays after its neighbour.
void OrdenaPorInicio(std::deque<std::string> &linhas);

// The table of `linhas` (log lines as stored): a heading and one row per load's line
// (carga::registro::EhCarga), each ending in a line break; other lines are left out and counted in
// `ruins`. Columns: start, device, folder, load, sent ("N de M" when the line has the total),
// unconfirmed, status, the file's SHA-256 (its first 8 digits), message. Texts from the log are
// shown with control and format characters escaped, and each column cut to its width with "…".
std::string TabelaHistorico(const std::deque<std::string> &linhas, size_t &ruins);

// Prints the last `n` lines of the log at `caminho` to `saida` (the table, or with `json` the
// lines as stored), says on `erros` how many bad lines were skipped, and gives the exit status:
// 0, also when there is no log yet ("nenhuma carga registrada em PATH"); 1 when the log cannot
// be read.
int ExecutaHistorico(const std::filesystem::path &caminho, size_t n, bool json, std::ostream &saida,
                     std::ostream &erros);

}  // namespace linha_comando
