// --historico [N]: the last N loads of the load log, oldest first, as a table for people or, with
// --json, as the log's own JSON lines.
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <ostream>
#include <string>

// The table of `linhas` (log lines as stored, each a JSON object): a heading and one row per
// line, each ending in a line break. A line whose fields have the wrong types is left out and
// counted in `ruins`. Texts from the log are shown with their control characters escaped.
std::string TabelaHistorico(const std::deque<std::string> &linhas, size_t &ruins);

// Prints the last `n` lines of the log at `caminho` to `saida` (the table, or with `json` the
// lines as stored), says on `erros` how many bad lines were skipped, and gives the exit status:
// 0, also when there is no log yet ("nenhuma carga registrada em PATH"); 1 when the log cannot
// be read.
int ExecutaHistorico(const std::filesystem::path &caminho, size_t n, bool json, std::ostream &saida,
                     std::ostream &erros);
