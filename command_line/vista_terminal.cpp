#include "command_line/vista_terminal.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "command_line/visivel.h"
#include "printer_link/texto.h"

void VistaTerminal::Inicio(int16_t, float maximo) {
  maximo_ = maximo;
  Desenha();
}

void VistaTerminal::Banco(const std::u16string &caption) {
  banco_ = caption;
  Desenha();
}

void VistaTerminal::Progresso(float valor) {
  valor_ = valor;
  Desenha();
}

void VistaTerminal::Fim(const std::u16string &, carga::Icone) {
  // The text itself reaches the front end through the load's outcome, which it prints last.
  TerminaLinha();
}

void VistaTerminal::ComandoEnviado(const std::u16string &codigo, int16_t resultado) {
  if (terminal_) return;  // the bar shows it
  progresso_ << (codigo.empty() ? std::string("Linha em branco") : "Banco " + Visivel(Utf8(codigo)))
             << ": "
             << (resultado > 0 ? std::string("confirmado")
                               : "não confirmado (resultado " + std::to_string(resultado) + ")")
             << '\n'
             << std::flush;
}

void VistaTerminal::Desenha() {
  if (!terminal_) return;
  constexpr int kLargura = 30;
  // An empty file's bar (maximum 0) is an empty bar, as in the window.
  const float fracao = maximo_ > 0 ? std::clamp(valor_ / maximo_, 0.0f, 1.0f) : 0.0f;
  const int cheios = static_cast<int>(std::lround(fracao * kLargura));
  const int porcento = static_cast<int>(std::lround(fracao * 100));
  std::string linha = "\r[" + std::string(static_cast<size_t>(cheios), '#') +
                      std::string(static_cast<size_t>(kLargura - cheios), '-') + "] " +
                      std::to_string(porcento) + "% " + Visivel(Utf8(banco_));
  progresso_ << linha << "\x1b[K" << std::flush;  // clears what a longer caption left
  desenhou_ = true;
}

void VistaTerminal::TerminaLinha() {
  if (!desenhou_) return;
  progresso_ << '\n' << std::flush;
  desenhou_ = false;
}
