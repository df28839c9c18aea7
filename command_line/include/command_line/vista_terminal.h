// The view operations carried out on a terminal: progress on standard error, the end message
// kept for the front end to print. It also stops the load run, between two commands, once a
// signal has asked for it.
#pragma once

#include <atomic>
#include <ostream>
#include <string>

#include "loading/vista.h"

class VistaTerminal final : public vista::OperacoesVista {
 public:
  // `progresso` is standard error; `terminal` whether it is a terminal (a bar redrawn in
  // place) or not (one plain line per command). `sinal` holds the signal received, 0 if none.
  VistaTerminal(std::ostream &progresso, bool terminal, const std::atomic<int> &sinal)
      : progresso_(progresso), terminal_(terminal), sinal_(sinal) {}

  void DefineCaption(vista::Rotulo rotulo, const std::u16string &texto) override;
  void DefineEnabled(vista::Controle controle, bool habilitado) override;
  bool LeValue(vista::Opcao opcao) override;
  std::u16string LeTextoBanco() override;
  void AddItemBanco(const std::u16string &texto) override;
  void DefineMaxProgresso(float maximo) override;
  void DefineValueProgresso(float valor) override;
  void MsgBox(const std::u16string &texto, vista::Icone icone,
              const std::optional<std::u16string> &titulo) override;
  void ComandoEnviado(const std::u16string &codigo, int16_t resultado) override;

  // Ends the bar's line, if one was drawn, so that what follows starts a line of its own.
  void TerminaLinha();

 private:
  // Throws vista::Interrupcao once a signal has come: every operation starts here, so a load
  // run stops at its first step after the command in flight.
  void Verifica() const;
  void Desenha();

  std::ostream &progresso_;
  bool terminal_;
  const std::atomic<int> &sinal_;
  float maximo_ = 0;
  float valor_ = 0;
  std::u16string banco_;
  bool desenhou_ = false;
};
