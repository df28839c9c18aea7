// The load run: sends the layouts of "LEIAUTE.TXT" to the printer, reports as it goes through
// a port of its own (Andamento) and returns what happened (Resultado).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "loading/leiaute.h"

namespace carga {

enum class Tipo {
  Total,    // every line, in file order
  Parcial,  // the first line whose bank code equals the first three characters of the bank
};

// The caller's text for the load type: exactly "Total" is a total load, any other text
// (other case included) a partial one.
Tipo TipoDe(const std::u16string &TipoCarga);

// The end message's icon, by its message box style value.
enum class Icone { Exclamacao = 48, Informacao = 64 };

// What the run reports while it goes, in this order: Inicio once, then per line sent the bank
// (Lbl_Banco's caption), progress and the command with its result, and last the end message.
// The bar's values are single precision, from 0 to the maximum given at the start.
class Andamento {
 public:
  virtual ~Andamento() = default;
  // The file's length in bytes (0 to 32,767), the bar's maximum that follows from it, and the
  // number of commands the run will send: every line in a total load, 1 in a partial one.
  virtual void Inicio(int16_t tamanho, float maximo, int comandos) = 0;
  // Lbl_Banco's caption: "Alteração do Banco: " and the bank being changed.
  virtual void Banco(const std::u16string &caption) = 0;
  virtual void Progresso(float valor) = 0;
  // After each command: the line's bank code, what the exchange handed back (> 0 confirmed),
  // and whether its write was made at all (false: it never reached the printer).
  virtual void ComandoEnviado(const std::u16string &codigo, int16_t resultado, bool escrito) = 0;
  // The end message; a window shows it in a modal box and returns when the operator closed it.
  virtual void Fim(const std::u16string &mensagem, Icone icone) = 0;
};

// How a load ended, by the status number that the load log writes (and that the command line
// ends with): 0, 1, 3, 4, 5, or 128 + the signal that stopped it.
enum Status : int {
  Concluida = 0,       // every command confirmed
  Falha = 1,           // a failure of the file or during the run, a silent printer, a dropped link
  NaoConfirmados = 3,  // some commands were not confirmed
  BancoNaoEncontrado = 4,  // a partial load matched no line
  Recusada = 5,  // the check found what changes what the printer receives: nothing was sent
};
inline constexpr int StatusInterrompida(int sinal) {
  return 128 + sinal;
}

// The message of a load stopped by `sinal` after `enviados` of `previstos` commands.
std::string MensagemInterrompida(int sinal, int enviados, int previstos);

struct Comando {
  std::u16string codigo;   // the line's bank code
  int16_t resultado;       // what the exchange handed back
  int linha = 0;           // the line's number in the file, from 1
  std::string naoEscrito;  // UTF-8: why the command never reached the printer; "" when it did
};

struct Resultado {
  bool leuArquivo = false;        // the run read the file
  std::vector<Comando> comandos;  // in the order sent
  int naoConfirmados = 0;         // of the commands written and not confirmed, and the unwritten
  int naoEscritos = 0;            // commands whose write could not be made at all
  bool achouBanco = false;        // a partial load found its bank's line
  int previstos = 0;              // the commands the run was to send (Andamento::Inicio)
  std::string mensagem;  // UTF-8: the end message, the failure's text or the interruption's
  int status = Concluida;
  bool ligacaoCaiu = false;  // the run stopped because the link to the printer was gone
  std::string sha256;        // of the file's bytes that the run read; "" when it read none
};

// How a run goes on when things go wrong; the window's defaults follow the original program.
struct Regras {
  // When given, stops the run between two commands once it holds a signal's number (never
  // inside a command): no end message is shown.
  const std::atomic<int> *parada = nullptr;
  // Above 0, stops the run with status Falha once that many written commands in a row got no
  // answer at all; 0 never stops.
  int semResposta = 0;
  // Stops the run with status Falha at the first write or read that fails because the line is
  // gone (a hang-up, a device removed): what follows could not reach the printer either.
  bool paraSeCair = false;
};

// Runs one load of a file already read: the count, the bar's scale and every command come from
// these bytes. Nothing is thrown: a failure comes back in the status and the message. Returns
// after the end message was shown.
Resultado CargaLeiaute(Andamento &andamento, const ArquivoLeiaute &arquivo, Tipo tipo,
                       const std::u16string &Banco, const Regras &regras = {});

// A partial load of several banks in one run: each bank's line as a one-bank partial load
// finds it, sent in the file's order, a line named by two banks once. Its progress counts the
// lines (one per distinct code). When a bank has no line nothing is sent at all: status
// BancoNaoEncontrado, and the message names the banks without one. One bank is the one-bank
// partial load, end to end.
Resultado CargaLeiaute(Andamento &andamento, const ArquivoLeiaute &arquivo,
                       const std::vector<std::u16string> &bancos, const Regras &regras = {});

// The same, on LEIAUTE.TXT of the current folder read once, as the one-bank load reads it.
Resultado CargaLeiaute(Andamento &andamento, const std::vector<std::u16string> &bancos,
                       const Regras &regras = {});

// The banks of `bancos` (as given, in their order, each once) that no line of the file answers.
std::vector<std::u16string> BancosSemLinha(const ArquivoLeiaute &arquivo,
                                           const std::vector<std::u16string> &bancos);

// Reads LEIAUTE.TXT of the current folder once and runs the load on it. A file missing,
// unreadable or longer than 32,767 bytes ends the run before anything is reported or sent.
Resultado CargaLeiaute(Andamento &andamento, Tipo tipo, const std::u16string &Banco,
                       const Regras &regras = {});

}  // namespace carga
