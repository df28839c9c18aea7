// The load run's reports carried out on a terminal: progress on standard error, the end
// message kept for the front end to print (it comes back in the run's outcome).
#pragma once

#include <ostream>
#include <string>

#include "loading/carga.h"

class VistaTerminal final : public carga::Andamento {
 public:
  // `progresso` is standard error; `terminal` whether it is a terminal (a bar redrawn in
  // place) or not (one plain line per command).
  VistaTerminal(std::ostream &progresso, bool terminal)
      : progresso_(progresso), terminal_(terminal) {}

  void Inicio(int16_t tamanho, float maximo) override;
  void Banco(const std::u16string &caption) override;
  void Progresso(float valor) override;
  void ComandoEnviado(const std::u16string &codigo, int16_t resultado) override;
  void Fim(const std::u16string &mensagem, carga::Icone icone) override;

  // Ends the bar's line, if one was drawn, so that what follows starts a line of its own.
  void TerminaLinha();

 private:
  void Desenha();

  std::ostream &progresso_;
  bool terminal_;
  float maximo_ = 0;
  float valor_ = 0;
  std::u16string banco_;
  bool desenhou_ = false;
};
