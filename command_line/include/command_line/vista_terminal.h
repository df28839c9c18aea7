// The load run's reports carried out on a terminal: progress on standard error, the end
// message kept for the front end to print (it comes back in the run's outcome).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>

#include "loading/carga.h"

namespace linha_comando {

// The progress line: `caption` (Lbl_Banco's) and "12 de 40", in at most `largura` - 1 columns,
// so that it never reaches the terminal's last column and never wraps. When it does not fit,
// the caption is cut (ending in "…") before the count is; a terminal too narrow even for the
// count gets the line's first columns. `largura` 0 (unknown) counts as 80.
std::string LinhaDeProgresso(const std::string &caption, int atual, int total, int largura);

// The columns that `utf8` takes on a terminal: a combining mark none, a wide (East Asian)
// character two, every other character one.
int Colunas(const std::string &utf8);

class VistaTerminal final : public carga::Andamento {
 public:
  // `progresso` is standard error. `largura`, on a terminal, gives its width in columns each
  // time the line is drawn; without it (not a terminal) every command gets one plain line.
  // `parada` is the flag whose signal handler ends the drawn line with its own notice.
  VistaTerminal(std::ostream &progresso, std::function<int()> largura,
                const std::atomic<int> *parada = nullptr)
      : progresso_(progresso), largura_(std::move(largura)), parada_(parada) {}

  void Inicio(int16_t tamanho, float maximo, int comandos) override;
  void Banco(const std::u16string &caption) override;
  void Progresso(float valor) override;
  void ComandoEnviado(const std::u16string &codigo, int16_t resultado, bool escrito) override;
  void Fim(const std::u16string &mensagem, carga::Icone icone) override;

  // Draws the line again at the terminal's current width: after a resize, from any thread.
  void Redesenha();
  // Ends the line, if one was drawn, so that what follows starts a line of its own.
  void TerminaLinha();

 private:
  void Desenha();  // with trava_ held

  std::ostream &progresso_;
  std::function<int()> largura_;
  const std::atomic<int> *parada_;
  std::mutex trava_;  // the line is drawn by the run and, after a resize, by another thread
  std::string caption_;
  int total_ = 0;
  int enviados_ = 0;
  int atual_ = 0;  // the command in flight, from 1; 0 before the first
  bool desenhou_ = false;
  bool paradaAoDesenhar_ = false;  // a stop had been asked when the line was last drawn
};

}  // namespace linha_comando
