#include "console_win.h"

#include <windows.h>

#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "printer_link/texto.h"

namespace {

// The console's escape that clears from the cursor to the end of the line.
constexpr std::string_view kApagaAteOFim = "\x1b[K";

// How many leading bytes of `texto` can be written now: a UTF-8 sequence or an escape that the
// text ends in the middle of waits for the rest.
size_t Completos(std::string_view texto) {
  const size_t esc = texto.rfind('\x1b');
  if (esc != std::string_view::npos && texto.size() - esc < kApagaAteOFim.size() &&
      kApagaAteOFim.starts_with(texto.substr(esc)))
    return esc;
  // At most three bytes back lies the start of the last sequence.
  for (size_t volta = 1; volta <= 3 && volta <= texto.size(); ++volta) {
    const auto c = static_cast<unsigned char>(texto[texto.size() - volta]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    const size_t comprimento = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return comprimento > volta ? texto.size() - volta : texto.size();
  }
  return texto.size();
}

// A standard stream that is a console: UTF-8 written to it as UTF-16 (WriteConsoleW), which
// shows every character whatever the console's code page. The line-clearing escape of the
// progress line is done with the console's own calls: a console that accepts
// ENABLE_VIRTUAL_TERMINAL_PROCESSING does not always read escapes (Wine's prints them), and the
// console's mode, shared with the shell, stays as the shell set it.
class SaidaConsole : public std::streambuf {
 public:
  explicit SaidaConsole(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pendente_ += traits_type::to_char_type(c);
    if (pendente_.size() >= kLimite) Escreve();
    return c;
  }

  std::streamsize xsputn(const char *s, std::streamsize n) override {
    pendente_.append(s, static_cast<size_t>(n));
    if (pendente_.size() >= kLimite) Escreve();
    return n;
  }

  int sync() override { return Escreve() ? 0 : -1; }

 private:
  static constexpr size_t kLimite = 4096;

  bool Escreve() {
    const size_t n = Completos(pendente_);
    std::string_view resto(pendente_.data(), n);
    bool ok = true;
    while (!resto.empty()) {
      const size_t esc = resto.find(kApagaAteOFim);
      ok = EscreveTexto(resto.substr(0, esc)) && ok;
      if (esc == std::string_view::npos) break;
      ApagaAteOFim();
      resto.remove_prefix(esc + kApagaAteOFim.size());
    }
    pendente_.erase(0, n);
    return ok;
  }

  bool EscreveTexto(std::string_view texto) const {
    if (texto.empty()) return true;
    const std::wstring largo = ecf::LargoDeUtf8(texto);
    const wchar_t *p = largo.data();
    DWORD falta = static_cast<DWORD>(largo.size());
    while (falta > 0) {
      DWORD escritos = 0;
      if (!WriteConsoleW(console_, p, falta, &escritos, nullptr) || escritos == 0) return false;
      p += escritos;
      falta -= escritos;
    }
    return true;
  }

  // Blanks from the cursor to the line's end, leaving the cursor where it is.
  void ApagaAteOFim() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(console_, &info)) return;
    const DWORD n = static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X);
    DWORD feitos = 0;
    FillConsoleOutputCharacterW(console_, L' ', n, info.dwCursorPosition, &feitos);
    FillConsoleOutputAttribute(console_, info.wAttributes, n, info.dwCursorPosition, &feitos);
  }

  HANDLE console_;
  std::string pendente_;
};

// Gives `fluxo` a console writer when `qual` is a console; leaves it (UTF-8 bytes) otherwise.
void Prepara(std::ostream &fluxo, DWORD qual) {
  HANDLE h = GetStdHandle(qual);
  DWORD modo = 0;
  if (h == nullptr || h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &modo)) return;
  fluxo.flush();
  // Lives as long as the program: the streams are flushed at its very end.
  fluxo.rdbuf(new SaidaConsole(h));
}

}  // namespace

void app::PreparaConsole() {
  Prepara(std::cout, STD_OUTPUT_HANDLE);
  Prepara(std::cerr, STD_ERROR_HANDLE);
}
