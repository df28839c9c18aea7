#include "command_line/vista_terminal.h"

#include <string>

#include "command_line/visivel.h"
#include "printer_link/texto.h"

using ecf::Utf8;

namespace linha_comando {

namespace {

// The code point that starts at `utf8[i]`, and how many bytes it takes. A byte that does not
// start a valid sequence counts as one character of its own.
char32_t CodigoEm(const std::string &utf8, size_t i, size_t &bytes) {
  const auto b = static_cast<unsigned char>(utf8[i]);
  size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > utf8.size()) {
    bytes = 1;
    return b;
  }
  char32_t c = n == 1 ? b : b & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    const auto seguinte = static_cast<unsigned char>(utf8[i + k]);
    if ((seguinte & 0xC0) != 0x80) {
      bytes = 1;
      return b;
    }
    c = (c << 6) | (seguinte & 0x3F);
  }
  bytes = n;
  return c;
}

int ColunasDe(char32_t c) {
  if ((c >= 0x0300 && c <= 0x036F) || c == 0x200B) return 0;  // combining marks, zero width
  const bool larga = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                     (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                     (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                     (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) ||
                     (c >= 0x20000 && c <= 0x3FFFD);
  return larga ? 2 : 1;
}

// The longest start of `utf8` that takes at most `colunas` columns, whole characters only.
std::string Corta(const std::string &utf8, int colunas) {
  int usadas = 0;
  size_t i = 0;
  while (i < utf8.size()) {
    size_t bytes = 0;
    const int largura = ColunasDe(CodigoEm(utf8, i, bytes));
    if (usadas + largura > colunas) break;
    usadas += largura;
    i += bytes;
  }
  return utf8.substr(0, i);
}

}  // namespace

int Colunas(const std::string &utf8) {
  int colunas = 0;
  for (size_t i = 0, bytes = 0; i < utf8.size(); i += bytes)
    colunas += ColunasDe(CodigoEm(utf8, i, bytes));
  return colunas;
}

std::string LinhaDeProgresso(const std::string &caption, int atual, int total, int largura) {
  const int cabem = (largura > 0 ? largura : 80) - 1;  // the last column would wrap on some
  const std::string contagem = std::to_string(atual) + " de " + std::to_string(total);
  std::string inteira = caption + "  " + contagem;
  if (Colunas(inteira) <= cabem) return inteira;
  const std::string reticencias = "…";
  const int paraCaption = cabem - Colunas(contagem) - 2 - Colunas(reticencias);
  if (paraCaption >= 1) {
    std::string cortada = Corta(caption, paraCaption);
    cortada.erase(cortada.find_last_not_of(' ') + 1);  // "Alteração…", not "Alteração …"
    return cortada + reticencias + "  " + contagem;
  }
  return Corta(inteira, cabem < 0 ? 0 : cabem);
}

void VistaTerminal::Inicio(int16_t, float, int comandos) {
  const std::lock_guard trava(trava_);
  total_ = comandos;
}

void VistaTerminal::Banco(const std::u16string &caption) {
  const std::lock_guard trava(trava_);
  caption_ = Visivel(Utf8(caption));
  atual_ = enviados_ + 1;
  Desenha();
}

// The line counts commands; the bar's byte estimate is the window's.
void VistaTerminal::Progresso(float) {}

void VistaTerminal::Fim(const std::u16string &, carga::Icone) {
  // The text itself reaches the front end through the load's outcome, which it prints last.
  TerminaLinha();
}

void VistaTerminal::ComandoEnviado(const std::u16string &codigo, int16_t resultado, bool escrito) {
  const std::lock_guard trava(trava_);
  ++enviados_;
  if (largura_) return;  // the line on the terminal shows it
  // One write for the whole line, so that a notice written meanwhile cannot split it.
  progresso_ << (codigo.empty() ? std::string("Linha em branco")
                                : "Banco " + Visivel(Utf8(codigo))) +
                    ": " +
                    (!escrito ? std::string("não enviado")
                     : resultado > 0
                         ? std::string("confirmado")
                         : "não confirmado (resultado " + std::to_string(resultado) + ")") +
                    '\n'
             << std::flush;
}

void VistaTerminal::Redesenha() {
  const std::lock_guard trava(trava_);
  if (desenhou_) Desenha();
}

void VistaTerminal::Desenha() {
  if (!largura_ || atual_ == 0) return;
  // "\r" back to the line's start, "\x1b[K" clears what a longer line left.
  progresso_ << "\r" + LinhaDeProgresso(caption_, atual_, total_, largura_()) + "\x1b[K"
             << std::flush;
  desenhou_ = true;
  paradaAoDesenhar_ = parada_ != nullptr && parada_->load() != 0;
}

void VistaTerminal::TerminaLinha() {
  const std::lock_guard trava(trava_);
  if (!desenhou_) return;
  desenhou_ = false;
  // A stop asked after the line was drawn wrote its notice over the line and ended it.
  if (parada_ != nullptr && parada_->load() != 0 && !paradaAoDesenhar_) return;
  progresso_ << '\n' << std::flush;
}

}  // namespace linha_comando
