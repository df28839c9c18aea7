// --historico [N]: the last N loads of the system journal (the machine's trail, each entry with
// the user the journal recorded as its sender), of the user's own log and of the machine-wide
// log that earlier versions kept, in the order they started, as a table for people or, with
// --json, as the log's JSON lines with who ran each load and where it was read: the same loads
// either way.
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

// The table of `linhas` (log lines): a heading and one row per load's line
// (carga::registro::EhCarga), each ending in a line break; other lines are left out and counted in
// `ruins`. Columns: start, user (the line's "usuario", "?" without one), device, folder, load,
// sent ("N de M" when the line has the total), unconfirmed, status, the file's SHA-256 (its first
// 8 digits), message. Texts from the log are shown with control and format characters escaped,
// and each column cut to its width with "…". With `largura` (a terminal's columns, 0 for no
// limit) the table fits it: columns are narrowed, then dropped, by their priority, the message
// kept to the last.
std::string TabelaHistorico(const std::deque<std::string> &linhas, size_t &ruins,
                            size_t largura = 0);

// Where --historico reads.
struct FontesHistorico {
  std::filesystem::path usuario;   // the user's own log
  std::filesystem::path anterior;  // the old machine-wide log an upgrade kept; "" for none
  bool diario = false;             // the system journal
};

// This system's: the journal, the user's log (throws when its place cannot be told), and the
// old machine-wide log.
FontesHistorico FontesDoSistema();

// Prints the last `n` loads of `fontes` to `saida` (the table, fitted to `largura` columns when
// not 0, or with `json` the lines, each with "usuario", "uid" and "fonte": "diario", "usuario" or
// "anterior"), says on `erros`, a line each, how many bad lines were skipped, a journal that could
// not be read or shows only the user's own entries, and a log read only in its last part; gives
// the exit status: 0, also when there is no load yet ("nenhuma carga registrada ..."); 1 when
// the user's log cannot be read.
int ExecutaHistorico(const FontesHistorico &fontes, size_t n, bool json, std::ostream &saida,
                     std::ostream &erros, size_t largura = 0);

// The user's log at `caminho` alone.
int ExecutaHistorico(const std::filesystem::path &caminho, size_t n, bool json, std::ostream &saida,
                     std::ostream &erros);

}  // namespace linha_comando
