// The load log: one JSON line per load run that got as far as reading LEIAUTE.TXT, appended to
// $XDG_STATE_HOME/leiaute-cheque/cargas.jsonl (by default ~/.local/state/leiaute-cheque/),
// by both front ends. The same summary is the command line's --json output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "loading/vista.h"

namespace registro {

inline constexpr const char *OrigemJanela = "janela";
inline constexpr const char *OrigemLinhaComando = "linha de comando";

// The outcome of a load, as the command line's exit status and the log's "status".
enum Status : int {
  Concluida = 0,           // every command confirmed
  Falha = 1,               // a failure: of the file, the library, the open, or during the run
  Uso = 2,                 // the command line was used wrongly
  NaoConfirmados = 3,      // some commands were not confirmed
  BancoNaoEncontrado = 4,  // a partial load matched no line
};
// An interruption's status: 128 + the signal.
inline constexpr int StatusInterrompida(int sinal) {
  return 128 + sinal;
}

struct Comando {
  std::u16string codigo;  // the line's bank code
  int16_t resultado;      // what the exchange handed back
};

// What was asked for.
struct Pedido {
  std::u16string tipo;   // "Total" or "Parcial"
  std::u16string banco;  // the bank text as given ("" in a total load)
  int32_t porta = 0;
  int32_t velocidade = 0;
};

// What happened.
struct Resumo {
  Pedido pedido;
  std::string inicio;             // when the run started, ISO 8601, UTC
  bool leuArquivo = false;        // the run got past the file's length check
  std::vector<Comando> comandos;  // in the order sent
  int naoConfirmados = 0;
  std::string mensagem;  // UTF-8: the end message, or the failure's text
  int status = Concluida;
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

// Runs CargaLeiaute(vista, pedido.tipo, pedido.banco), filling `resumo` as it goes. When the
// run got as far as reading the file, appends its line to the log afterwards, whatever the
// outcome; a log that cannot be written is reported once per process on standard error and
// changes nothing else. Failures and interruptions of the run go on up after that, with
// `resumo` telling what happened.
void CargaRegistrada(vista::OperacoesVista &vista, const Pedido &pedido, const std::string &origem,
                     Resumo &resumo);

}  // namespace registro
