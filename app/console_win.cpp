#include "console_win.h"

#include <windows.h>
// after windows.h
#include <shellapi.h>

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

// A standard stream redirected to a file or a pipe: UTF-8 written to it in `pagina`, the code
// page in which the console's own programs read such output (more, type, find, Windows
// PowerShell 5.1's capture of a native program). A character that the code page lacks becomes
// its default character ('?'), never a look-alike ("best fit" can turn a character into a quote
// or a backslash that means something to whoever reads the file).
class SaidaPaginaDeCodigo : public std::streambuf {
 public:
  SaidaPaginaDeCodigo(std::streambuf *destino, UINT pagina) : destino_(destino), pagina_(pagina) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pendente_ += traits_type::to_char_type(c);
    if (pendente_.size() >= kLimite && !Escreve()) return traits_type::eof();
    return c;
  }

  std::streamsize xsputn(const char *s, std::streamsize n) override {
    pendente_.append(s, static_cast<size_t>(n));
    if (pendente_.size() >= kLimite && !Escreve()) return 0;
    return n;
  }

  int sync() override { return Escreve() && destino_->pubsync() == 0 ? 0 : -1; }

 private:
  static constexpr size_t kLimite = 4096;

  bool Escreve() {
    const size_t n = Completos(pendente_);
    const std::wstring largo = ecf::LargoDeUtf8(std::string_view(pendente_.data(), n));
    pendente_.erase(0, n);
    if (largo.empty()) return true;
    const DWORD sem = pagina_ == CP_UTF7 || pagina_ == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int tamanho = WideCharToMultiByte(
        pagina_, sem, largo.data(), static_cast<int>(largo.size()), nullptr, 0, nullptr, nullptr);
    if (tamanho <= 0) return false;
    std::string bytes(static_cast<size_t>(tamanho), '\0');
    WideCharToMultiByte(pagina_, sem, largo.data(), static_cast<int>(largo.size()), bytes.data(),
                        tamanho, nullptr, nullptr);
    return destino_->sputn(bytes.data(), tamanho) == tamanho;
  }

  std::streambuf *destino_;
  UINT pagina_;
  std::string pendente_;
};

// The code page of redirected text: the console's output code page (chcp) when the program has
// a console, the system's OEM code page (850 on a Brazilian Windows) when it has none (the GUI
// build started by a script).
UINT PaginaRedirecionada() {
  const UINT pagina = GetConsoleOutputCP();
  return pagina != 0 ? pagina : GetOEMCP();
}

// Whether the command line asks for --json, whose output is UTF-8 wherever it goes: JSON is
// UTF-8 by definition, and what reads it (a script, ConvertFrom-Json) expects nothing else.
bool PedeJson() {
  int n = 0;
  LPWSTR *argumentos = CommandLineToArgvW(GetCommandLineW(), &n);
  if (argumentos == nullptr) return false;
  bool json = false;
  for (int i = 1; i < n && std::wstring_view(argumentos[i]) != L"--"; ++i)
    json = json || std::wstring_view(argumentos[i]) == L"--json";
  LocalFree(argumentos);
  return json;
}

// Gives `fluxo` a console writer when `qual` is a console; otherwise, unless `utf8`, a writer in
// the code page of redirected text (PaginaRedirecionada).
void Prepara(std::ostream &fluxo, DWORD qual, bool utf8) {
  HANDLE h = GetStdHandle(qual);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  DWORD modo = 0;
  fluxo.flush();
  // Each lives as long as the program: the streams are flushed at its very end.
  if (GetConsoleMode(h, &modo)) {
    fluxo.rdbuf(new SaidaConsole(h));
    return;
  }
  const UINT pagina = PaginaRedirecionada();
  if (!utf8 && pagina != CP_UTF8) fluxo.rdbuf(new SaidaPaginaDeCodigo(fluxo.rdbuf(), pagina));
}

}  // namespace

void app::PreparaConsole() {
  Prepara(std::cout, STD_OUTPUT_HANDLE, PedeJson());
  Prepara(std::cerr, STD_ERROR_HANDLE, false);
}
