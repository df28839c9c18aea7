// The load log: one JSON line per load run that got as far as reading LEIAUTE.TXT, appended to
// $XDG_STATE_HOME/leiaute-cheque/cargas.jsonl (by default ~/.local/state/leiaute-cheque/),
// by both front ends. The same summary is the command line's --json output.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "loading/carga.h"

namespace registro {

inline constexpr const char *OrigemJanela = "janela";
inline constexpr const char *OrigemLinhaComando = "linha de comando";

// What was asked for.
struct Pedido {
  carga::Tipo tipo = carga::Tipo::Total;  // written "Total" or "Parcial"
  std::u16string banco;                   // the bank text as given ("" in a total load)
  int32_t porta = 0;
  int32_t velocidade = 0;
};

// What was asked for, when, and what the run returned.
struct Resumo {
  Pedido pedido;
  std::string inicio;  // when the run started, ISO 8601, UTC
  carga::Resultado resultado;
};

// The keys tipo, banco, porta, velocidade, enviados, nao_confirmados, mensagem, status and
// comandos (each with codigo and resultado).
nlohmann::json ParaJson(const Resumo &resumo);

// The log file's path from the environment; throws when neither XDG_STATE_HOME nor HOME gives
// an absolute folder.
std::filesystem::path CaminhoRegistro();

// Appends the summary plus inicio and origem as one line, with a single write to a file opened
// for appending, so that lines of two programs never interleave. Creates the folders (0700)
// when missing. Throws std::runtime_error naming the file and the cause.
void Anexa(const Resumo &resumo, const std::string &origem);

// Runs carga::CargaLeiaute(andamento, pedido.tipo, pedido.banco, parada, semResposta) and,
// when the run got as far as reading the file, appends its line to the log, whatever the
// outcome; a log that cannot be written is reported once per process on standard error and
// changes nothing else. Gives the run's summary; a failure of the run is in resultado.falha,
// not thrown. The window passes no semResposta: it never stops for a silent printer.
Resumo CargaRegistrada(carga::Andamento &andamento, const Pedido &pedido, const std::string &origem,
                       const std::atomic<int> *parada = nullptr, int semResposta = 0);

}  // namespace registro
