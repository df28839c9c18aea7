// Recordings of what the logic tells the outside, in order, instead of showing anything: the
// load run's reports (AndamentoGravado) here, Form1's toolkit (tests/window/toolkit_gravado.h)
// in the same records. Tests compare the records with the sequence they expect.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "loading/carga.h"

namespace teste {

enum class Tipo {
  Cria,     // Form1's toolkit built the window
  Caption,  // a label's caption (the load run's Banco is Lbl_Banco's)
  Dica,     // a label's tooltip
  Enabled,
  LeValue,
  LeTexto,
  AddItem,
  Inicio,   // the load run's start: the file's length and the bar's maximum
  Max,      // the bar's maximum set by Form1
  Value,    // the bar's value (the load run's Progresso)
  Comando,  // a command sent, with its result
  MsgBox,   // a message box, or the load run's end message
  Repinta,
};

struct Operacao {
  Tipo tipo{};
  std::string alvo;      // the control's name ("Lbl_Banco", "ProgressBar1"...); "" for MsgBox
  std::u16string texto;  // caption, entry, text read, the message, or a command's bank code
  bool ligado = false;   // Enabled set, or the option's Value read
  float valor = 0;       // Max or Value exactly as handed over
  int32_t numero = 0;    // the file's length at the start, or a command's result
  int icone = 0;         // a box's icon by its message box style value
  std::optional<std::u16string> titulo;
  int64_t marca = 0;  // what the recorder's marcador gave when the operation happened

  bool operator==(const Operacao &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Operacao &op);

// Expected records, written the way the logic reports.
Operacao Caption(std::string rotulo, std::u16string texto, int64_t marca = 0);
Operacao Dica(std::string rotulo, std::u16string texto, int64_t marca = 0);
Operacao Enabled(std::string controle, bool ligado, int64_t marca = 0);
Operacao LeValue(std::string opcao, bool lido, int64_t marca = 0);
Operacao LeTexto(std::u16string lido, int64_t marca = 0);
Operacao AddItem(std::u16string texto, int64_t marca = 0);
// The load run's start of a file of n bytes: the bar's maximum is n.
Operacao Inicio(int16_t n, int64_t marca = 0);
Operacao Max(float valor, int64_t marca = 0);
Operacao Value(float valor, int64_t marca = 0);
Operacao Comando(std::u16string codigo, int16_t resultado, int64_t marca = 0);
Operacao Msg(std::u16string texto, int icone, std::optional<std::u16string> titulo = std::nullopt,
             int64_t marca = 0);
inline Operacao Msg(std::u16string texto, carga::Icone icone, int64_t marca = 0) {
  return Msg(std::move(texto), static_cast<int>(icone), std::nullopt, marca);
}
Operacao Repinta(int64_t marca = 0);
Operacao Cria(int64_t marca = 0);

// Records every report of the load run.
class AndamentoGravado : public carga::Andamento {
 public:
  std::vector<Operacao> operacoes;

  // Optional: called as each operation is recorded, its result kept in Operacao::marca, so a
  // test can place the reports among other events (e.g. the library's calls so far).
  std::function<int64_t()> marcador;

  // The number of commands that the run announced at its start, kept apart from the records
  // (Form1's records have no such thing); -1 until the run started.
  int comandos = -1;
  // Commands reported as never written, kept apart like `comandos`.
  int naoEscritos = 0;

  void Inicio(int16_t tamanho, float maximo, int previstos) override;
  void Banco(const std::u16string &caption) override;
  void Progresso(float valor) override;
  void ComandoEnviado(const std::u16string &codigo, int16_t resultado, bool escrito) override;
  void Fim(const std::u16string &mensagem, carga::Icone icone) override;

 protected:
  void Grava(Operacao op);
};

}  // namespace teste
