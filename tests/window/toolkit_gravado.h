// Form1's toolkit carried out as a recording: every operation in order, in the records of
// tests/support/vista_gravadora.h, and nothing shown. The reads answer what the test set, as
// the operator would have left the window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/vista_gravadora.h"
#include "window/toolkit.h"

namespace teste {

class ToolkitGravado : public form1::Toolkit {
 public:
  std::vector<Operacao> operacoes;
  std::vector<form1::Controle> criados;  // what Cria was given, in order

  // What the reads give: the selected load option and the bank box's text.
  bool optTotal = false;
  bool optParcial = false;
  std::u16string textoBanco;

  // Optional: called as each operation is recorded, its result kept in Operacao::marca.
  std::function<int64_t()> marcador;

  // Each run of ExecutaModal, which runs its work at once on the caller's thread: the
  // operations recorded during it (from `primeira`, up to `fim` excluded) and what the
  // marcador gave as it began and as it ended.
  struct Modal {
    size_t primeira = 0, fim = 0;
    int64_t marcaInicio = 0, marcaFim = 0;
  };
  std::vector<Modal> modais;

  void Cria(std::span<const form1::DescricaoControle> controles) override;
  void DefineCaption(form1::Controle controle, const std::u16string &texto) override;
  void DefineDica(form1::Controle controle, const std::u16string &texto) override;
  void DefineEnabled(form1::Controle controle, bool habilitado) override;
  void DefineMaxBarra(float maximo) override;
  void DefineValueBarra(float valor) override;
  bool LeValue(form1::Controle opcao) override;
  std::u16string LeTextoBanco() override;
  void AddItemBanco(const std::u16string &texto) override;
  void MsgBox(const std::u16string &texto, form1::Icone icone,
              const std::u16string &titulo) override;
  void Repinta() override;
  void ExecutaModal(const std::function<void()> &trabalho) override;

 private:
  void Grava(Operacao op);
};

// The control's name, as the records spell it.
std::string Nome(form1::Controle controle);

}  // namespace teste
