// Sending a load's entry to the system journal: the fields made from the load's log line (one
// portable function) and their sending (one file for each system: diario_posix.cpp,
// diario_win.cpp).
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace carga::diario {

// "KEY=value" fields of the entry for the log line `linha` (with its context: inicio, fim,
// pasta, ...): MESSAGE, a sentence a person reads in journalctl; PRIORITY, info for a load that
// ended with status 0 and warning for any other; SYSLOG_IDENTIFIER; LEIAUTE_STATUS, _TIPO, _BANCO,
// _PASTA, _SHA256, _ENVIADOS, _PREVISTOS, _NAO_CONFIRMADOS, _DISPOSITIVO, _BIBLIOTECA, _ROTULO,
// _INICIO, _FIM, _PORTA, _VELOCIDADE, _ORIGEM, _VERSAO, _MENSAGEM; and LEIAUTE_LINHA, the whole
// line as the user's log holds it, which --historico reads back. Values may hold any byte.
std::vector<std::string> Campos(const nlohmann::json &linha, const std::string &texto);

// Sends the fields as one entry. "" when it was sent, or when this system runs no journal (no
// socket to send to: a container, Windows), which is no fault; otherwise the cause.
std::string EnviaCampos(const std::vector<std::string> &campos);

}  // namespace carga::diario
