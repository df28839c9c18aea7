#include "command_line/vista_terminal.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "command_line/visivel.h"
#include "printer_link/texto.h"

void VistaTerminal::Verifica() const {
  if (const int s = sinal_.load(); s != 0) throw vista::Interrupcao{s};
}

void VistaTerminal::DefineCaption(vista::Rotulo rotulo, const std::u16string &texto) {
  Verifica();
  if (rotulo != vista::Rotulo::Lbl_Banco) return;
  banco_ = texto;
  Desenha();
}

void VistaTerminal::DefineEnabled(vista::Controle, bool) {
  Verifica();
}

// The load run reads no control; the handlers that do have no place on the command line.
bool VistaTerminal::LeValue(vista::Opcao) {
  Verifica();
  return false;
}

std::u16string VistaTerminal::LeTextoBanco() {
  Verifica();
  return {};
}

void VistaTerminal::AddItemBanco(const std::u16string &) {
  Verifica();
}

void VistaTerminal::DefineMaxProgresso(float maximo) {
  Verifica();
  maximo_ = maximo;
  Desenha();
}

void VistaTerminal::DefineValueProgresso(float valor) {
  Verifica();
  valor_ = valor;
  Desenha();
}

void VistaTerminal::MsgBox(const std::u16string &, vista::Icone,
                           const std::optional<std::u16string> &) {
  // The text itself reaches the front end through the load's summary, which it prints last.
  Verifica();
  TerminaLinha();
}

void VistaTerminal::ComandoEnviado(const std::u16string &codigo, int16_t resultado) {
  Verifica();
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
