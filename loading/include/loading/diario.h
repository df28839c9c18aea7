// The machine's audit trail: the system journal. Each load sends one entry there (see
// carga::registro::Anexa), which the journal stamps with who sent it (_UID, _PID, _COMM: fields
// no user can set); --historico reads the entries back with that user. Windows has no journal:
// there each user's own log is the only one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>

namespace carga::diario {

// SYSLOG_IDENTIFIER of every entry: `journalctl -t leiaute-cheque` lists them.
inline constexpr const char *kIdentificador = "leiaute-cheque";

// One load's entry as --historico takes it: the load's log line (LEIAUTE_LINHA) and the user
// the journal recorded as its sender.
struct Entrada {
  std::string linha;
  uint32_t uid = 0;
};

// The fields of one entry, as the journal hands them over ("_UID" -> "1000", ...), made an
// Entrada; nullopt when it is no load's (no line that is a load's, or no _UID the journal set).
// The line's own claims (a "usuario" written in it) are never taken for the sender.
std::optional<Entrada> DeCampos(const std::map<std::string, std::string> &campos);

struct Leitura {
  enum class Estado {
    Lido,       // read: `entradas` holds what this user may see
    SemDiario,  // this system keeps no journal (Windows, a container without journald)
    Falhou,     // there is one, but it could not be read: `causa` says why
  };
  Estado estado = Estado::SemDiario;
  std::string causa;
  // The user sees only their own entries: neither root nor a member of adm or systemd-journal.
  bool soDoUsuario = false;
  std::deque<Entrada> entradas;  // at most the number asked for, oldest first
  size_t ruins = 0;              // entries of ours that hold no load's line
};

// Whether this system keeps a journal for us at all (Linux: yes; Windows: no).
bool Suportado();

// The last `n` (at least 1) loads' entries of the journal of this machine that this user may
// read, or of the journal files in $LEIAUTE_DIARIO_PASTA when it names an absolute folder (none
// when it is not there: the tests keep the machine's journal out of their reading so). Never
// throws: a journal that cannot be read is Falhou with its cause.
Leitura Ultimas(size_t n);

}  // namespace carga::diario
