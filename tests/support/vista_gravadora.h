// A view that records every operation, in order, instead of showing anything: the logic's tests
// compare the records with the sequence they expect. Reads answer what the test set, and
// MsgBox returns at once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "loading/vista.h"

namespace teste {

enum class Tipo { Caption, Enabled, LeValue, LeTexto, AddItem, Max, Value, MsgBox };

struct Operacao {
  Tipo tipo{};
  std::string alvo;      // the control's name ("Lbl_Banco", "ProgressBar1"...); "" for MsgBox
  std::u16string texto;  // caption, entry, text read, or the message
  bool ligado = false;   // Enabled set, or the option's Value read
  float valor = 0;       // Max or Value exactly as handed over
  std::optional<vista::Icone> icone;
  std::optional<std::u16string> titulo;
  int64_t marca = 0;  // what the view's marcador gave when the operation happened

  bool operator==(const Operacao &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Operacao &op);

// Expected records, written the way the logic calls the view.
Operacao Caption(vista::Rotulo rotulo, std::u16string texto, int64_t marca = 0);
Operacao Enabled(vista::Controle controle, bool ligado, int64_t marca = 0);
Operacao LeValue(vista::Opcao opcao, bool lido, int64_t marca = 0);
Operacao LeTexto(std::u16string lido, int64_t marca = 0);
Operacao AddItem(std::u16string texto, int64_t marca = 0);
Operacao Max(float valor, int64_t marca = 0);
Operacao Value(float valor, int64_t marca = 0);
Operacao Msg(std::u16string texto, vista::Icone icone,
             std::optional<std::u16string> titulo = std::nullopt, int64_t marca = 0);

class VistaGravadora : public vista::OperacoesVista {
 public:
  std::vector<Operacao> operacoes;

  // What the reads give (and record); the test sets them as the operator would leave them.
  bool optTotal = false;
  bool optParcial = false;
  std::u16string textoBanco;

  // Optional: called as each operation is recorded, its result kept in Operacao::marca, so a
  // test can place the view's operations among other events (e.g. the library's calls so far).
  std::function<int64_t()> marcador;

  void DefineCaption(vista::Rotulo rotulo, const std::u16string &texto) override;
  void DefineEnabled(vista::Controle controle, bool habilitado) override;
  bool LeValue(vista::Opcao opcao) override;
  std::u16string LeTextoBanco() override;
  void AddItemBanco(const std::u16string &texto) override;
  void DefineMaxProgresso(float maximo) override;
  void DefineValueProgresso(float valor) override;
  void MsgBox(const std::u16string &texto, vista::Icone icone,
              const std::optional<std::u16string> &titulo = std::nullopt) override;

 private:
  void Grava(Operacao op);
};

}  // namespace teste
