// The load log: one JSON line per load attempt (a run, a failed open, a load refused before
// sending), appended to the user's own $XDG_STATE_HOME/leiaute-cheque/cargas.jsonl (by default
// ~/.local/state/leiaute-cheque/; %LOCALAPPDATA%\leiaute-cheque\ on Windows) by both front
// ends, and sent as one entry to the system journal, the machine's trail, which records who
// sent it (loading/diario.h). The same summary, less the context of the attempt, is the command
// line's --json output.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
// The declarations alone: only the units that build or read JSON pay for the whole library.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loading/carga.h"
#include "loading/verificacao.h"

namespace carga::registro {

inline constexpr const char *kOrigemJanela = "janela";
inline constexpr const char *kOrigemLinhaComando = "linha de comando";

// What was asked for.
struct Pedido {
  carga::Tipo tipo = carga::Tipo::Total;  // written "Total" or "Parcial"
  std::u16string banco;  // the bank text as given, a list as given ("" in a total load)
  int32_t porta = 0;
  int32_t velocidade = 0;
  std::string rotulo = {};  // the run's id given by whoever asked (a roll-out), "" for none
  // A partial load of several banks: each of the list; empty for a total or one-bank load.
  std::vector<std::u16string> bancos = {};
};

// What was asked for, when, and what the run returned.
struct Resumo {
  Pedido pedido;
  std::string inicio;  // when the attempt started, as Agora gives it; Anexa fills it when empty
  carga::Resultado resultado;
  // When it ended, as Agora gives it: when the run reported its end, before a window's box
  // waits for the operator. Anexa fills it when empty.
  std::string fim = {};
  // SHA-256 (hex) of the LEIAUTE.TXT bytes that the attempt read and checked, "" when it read
  // none.
  std::string sha256 = {};
  // The printer-link library in use (its absolute path) and the device of the open, as whoever
  // opened the port found them; "" when unknown.
  std::string biblioteca = {};
  std::string dispositivo = {};
  // The check's blocking findings that --forca overrode: the load was sent all the same.
  bool forcada = false;
  std::vector<Achado> achados = {};
};

// Now, in local time with the offset from UTC: "2026-12-13T18:02:11-03:00".
std::string Agora();

// SHA-256 (hex) of LEIAUTE.TXT in the current folder; "" when it is missing, unreadable, not a
// regular file, or longer than a load takes (32,767 bytes): such a file is never read by a load.
std::string Sha256Leiaute();

// The keys tipo, banco, porta, velocidade, enviados, previstos, nao_confirmados, mensagem,
// status, comandos (each with codigo and resultado), nao_enviados, biblioteca and dispositivo;
// forcada and achados (each with linha, texto and bloqueia) when the check was overridden;
// rotulo when the request carries one.
nlohmann::json ParaJson(const Resumo &resumo);

// The log file's path from the environment; throws when neither XDG_STATE_HOME nor HOME gives
// an absolute folder.
std::filesystem::path CaminhoRegistro();

// The lines of the machine-wide log that earlier versions kept, which an upgrade of the package
// leaves readable, root's and no one else's: /var/log/leiaute-cheque/cargas-anteriores.jsonl; ""
// on Windows, which never had one. --historico shows them, without a user.
std::filesystem::path CaminhoRegistroAnterior();

// Sends the summary plus the attempt's context as one entry to the system journal and appends it
// as one line to the user's log: inicio and fim, origem, versao (the program's), maquina (the
// host name), pasta (the absolute current folder) and sha256. The journal's entry goes first; a
// journal that refuses it is said once per process on standard error and never fails the load
// (a system without a journal is no fault). The line is one write to a file opened for
// appending, never through a link, so that lines of two programs never interleave, on a line of
// its own even after a broken last line. Creates the folders (0700) when missing. Throws
// std::runtime_error naming the file and the cause.
void Anexa(const Resumo &resumo, const std::string &origem);

// Anexa, but a log that cannot be written is reported once per process on standard error and
// changes nothing else.
void AnexaOuAvisa(const Resumo &resumo, const std::string &origem);

// JSON nested deeper than this is no load's line (a load's nests three deep): refused before it
// is parsed, so a line of a million '[' costs no memory.
inline constexpr int kMaiorProfundidade = 32;

// Whether `j`, one line of the log, is a load's: an object with the fields that every load writes,
// of their types (tipo "Total" or "Parcial", inicio and mensagem texts, status, enviados and
// nao_confirmados integers), and the optional ones of their types when present (banco, fim,
// dispositivo, pasta, sha256, origem: texts; porta, velocidade, previstos: integers). The one
// test of what --historico shows, in the table and in --json alike.
bool EhCarga(const nlohmann::json &j);

// Whether the JSON text `texto` nests at most `limite` deep (strings skipped as they are).
bool ProfundidadeAte(std::string_view texto, int limite);

// The last lines of the log, as stored (without their line ends).
struct Ultimas {
  bool existe = false;             // false when there is no log yet
  std::deque<std::string> linhas;  // at most the number asked for, each a load's (EhCarga)
  size_t ruins =
      0;  // lines read and skipped: not a load's, too long or too deep (blank ones aside)
  bool cortado = false;  // the file's start was not read: kMaisLido bytes from its end gave less
};

// The log's lines longer than this are skipped: no load makes one (32,767 commands at most).
inline constexpr size_t kMaiorLinha = size_t{8} << 20;

// The most that UltimasLinhas reads of a log, from its end.
inline constexpr uintmax_t kMaisLido = uintmax_t{64} << 20;

// The last `n` (at least 1) loads' lines of the log at `caminho` (in the order of the file: the
// order in which the loads ended), read backwards from its end until there are n of them, the
// file's start is reached, or kMaisLido bytes were read: time and memory stay bounded (n lines of
// at most kMaiorLinha bytes) whatever the file's size or the lines' nesting. Throws
// std::runtime_error naming the file when it is there but cannot be read (or is not a regular
// file: nothing here waits on a FIFO).
Ultimas UltimasLinhas(const std::filesystem::path &caminho, size_t n);

// The date and time of a log line's inicio as a person reads it, in local time:
// "2026-12-13T18:02:11-03:00" gives "2026-12-13 18:02:11" (the time where it was written);
// an older line's UTC "2026-12-13T21:02:11Z" is turned into this machine's local time. Any
// other text (a time that cannot be, a wrong form) comes back as it is, followed by "?".
std::string DataHora(const std::string &inicio);

// A log line's inicio as seconds since 1970 (UTC), for ordering; nullopt when it is not a time
// in the form that the log writes.
std::optional<int64_t> Instante(const std::string &inicio);

}  // namespace carga::registro
