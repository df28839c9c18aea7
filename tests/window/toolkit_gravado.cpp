/*
 * Records each call the window makes on its toolkit as an Operacao appended to operacoes, and
 * shows nothing. Every method passes its record through Grava, which stamps it with marcador's
 * value when one is set. The reads answer from the fields the test filled in beforehand, and each
 * read is recorded too. ExecutaModal runs its work at once and notes in modais which stretch of
 * operacoes was recorded during that run.
 */
#include "tests/window/toolkit_gravado.h"

namespace teste {

std::string Nome(form1::Controle controle) {
  // Form1 is the window itself and is not looked up through Descricao; every other control is
  // named from its description.
  return controle == form1::Controle::Form1 ? "Form1" : form1::Descricao(controle).nome;
}

void ToolkitGravado::Grava(Operacao op) {
  // Without a marcador, marca keeps the value the record was built with.
  if (marcador) op.marca = marcador();
  operacoes.push_back(std::move(op));
}

void ToolkitGravado::Cria(std::span<const form1::DescricaoControle> controles) {
  // Every control given is kept in criados, but the whole call is recorded as a single Cria
  // operation.
  for (const auto &d : controles) criados.push_back(d.controle);
  Grava(teste::Cria());
}

void ToolkitGravado::DefineCaption(form1::Controle controle, const std::u16string &texto) {
  Grava(Caption(Nome(controle), texto));
}

void ToolkitGravado::DefineDica(form1::Controle controle, const std::u16string &texto) {
  Grava(Dica(Nome(controle), texto));
}

void ToolkitGravado::DefineEnabled(form1::Controle controle, bool habilitado) {
  Grava(Enabled(Nome(controle), habilitado));
}

void ToolkitGravado::DefineMaxBarra(float maximo) {
  Grava(Max(maximo));
}

void ToolkitGravado::DefineValueBarra(float valor) {
  Grava(Value(valor));
}

bool ToolkitGravado::LeValue(form1::Controle opcao) {
  // Only the two load options have a stored answer; any other control reads as false, and that
  // false is recorded too.
  const bool lido = opcao == form1::Controle::Opt_Total     ? optTotal
                    : opcao == form1::Controle::Opt_Parcial ? optParcial
                                                            : false;
  Grava(teste::LeValue(Nome(opcao), lido));
  return lido;
}

std::u16string ToolkitGravado::LeTextoBanco() {
  Grava(LeTexto(textoBanco));
  return textoBanco;
}

void ToolkitGravado::AddItemBanco(const std::u16string &texto) {
  Grava(AddItem(texto));
}

void ToolkitGravado::MsgBox(const std::u16string &texto, form1::Icone icone,
                            const std::u16string &titulo) {
  Grava(Msg(texto, static_cast<int>(icone), titulo));
}

void ToolkitGravado::Repinta() {
  Grava(teste::Repinta());
}

void ToolkitGravado::ExecutaModal(const std::function<void()> &trabalho) {
  Modal m;
  // The index the next operation will take. With 3 operations already recorded, primeira is 3, and
  // two operations recorded during the work give fim 5, so the run is [3, 5).
  m.primeira = operacoes.size();
  if (marcador) m.marcaInicio = marcador();
  // Kept even when the work fails, which is then thrown on as the window's toolkits do.
  struct Fecha {
    ToolkitGravado &t;
    Modal &m;
    // The destructor runs on a normal return and while an exception from the work unwinds, so the
    // Modal is pushed in both cases.
    ~Fecha() {
      m.fim = t.operacoes.size();
      if (t.marcador) m.marcaFim = t.marcador();
      t.modais.push_back(m);
    }
  } fecha{*this, m};
  trabalho();
}

}  // namespace teste
