// The load run: sends the layouts of "LEIAUTE.TXT" to the printer, reports as it goes through
// a port of its own (Andamento) and returns what happened (Resultado).
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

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
  // After each command: the line's bank code and what the exchange handed back (> 0 confirmed).
  virtual void ComandoEnviado(const std::u16string &codigo, int16_t resultado) = 0;
  // The end message; a window shows it in a modal box and returns when the operator closed it.
  virtual void Fim(const std::u16string &mensagem, Icone icone) = 0;
};

// How a run ended, by the status number that the load log writes (and that the command line
// ends with): 0, 1, 3, 4, or 128 + the signal that stopped it.
enum Status : int {
  Concluida = 0,           // every command confirmed
  Falha = 1,               // a failure of the file or during the run, or a silent printer
  NaoConfirmados = 3,      // some commands were not confirmed
  BancoNaoEncontrado = 4,  // a partial load matched no line
};
inline constexpr int StatusInterrompida(int sinal) {
  return 128 + sinal;
}

struct Comando {
  std::u16string codigo;   // the line's bank code
  int16_t resultado;       // what the exchange handed back
  int linha = 0;           // the line's number in the file, from 1
  std::string naoEscrito;  // UTF-8: why the command never reached the printer; "" when it did
};

struct Resultado {
  bool leuArquivo = false;        // the run got past the file's length check
  std::vector<Comando> comandos;  // in the order sent
  int naoConfirmados = 0;         // of the commands written and not confirmed, and the unwritten
  int naoEscritos = 0;            // commands whose write could not be made at all
  bool achouBanco = false;        // a partial load found its bank's line
  int previstos = 0;              // the commands the run was to send (Andamento::Inicio)
  std::string mensagem;  // UTF-8: the end message, the failure's text or the interruption's
  int status = Concluida;
  std::exception_ptr falha;  // the failure that ended the run, for the front end to report
};

// Runs one load. `parada`, when given, stops the run between two commands once it holds a
// signal's number (never inside a command): the file is closed and no end message is shown.
// `semResposta`, when above 0, stops the run with status Falha once that many commands in a
// row got no answer at all (the printer stayed silent through every read); 0 never stops, as
// the window wants. Failures of the file (missing, unreadable, longer than 32,767 bytes) end
// the run and come back in Resultado::falha; nothing is thrown. Returns after the end message
// was shown.
Resultado CargaLeiaute(Andamento &andamento, Tipo tipo, const std::u16string &Banco,
                       const std::atomic<int> *parada = nullptr, int semResposta = 0);

}  // namespace carga
