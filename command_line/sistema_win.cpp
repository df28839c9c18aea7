#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "printer_link/texto.h"
#include "sistema.h"

using ecf::DeUtf8;

namespace linha_comando::sistema {

namespace {

std::atomic<int> *destino = nullptr;
std::string textoDoAviso;  // set before the handlers, only read by them
std::wstring avisoLargo;   // the same in UTF-16

// Ctrl+C and Ctrl+Break in the console reach the C runtime as SIGINT (on a thread of their own,
// where the handler sets the flag and writes the notice); SIGTERM is never raised from outside
// on Windows. The runtime resets a handler to the default once it ran, so it installs itself
// again.
extern "C" void AoSinal(int sinal) {
  std::signal(sinal, AoSinal);
  if (destino == nullptr) return;
  if (destino->exchange(sinal) != 0) return;  // said once
  // A console shows UTF-16 as it is; a file or pipe takes the UTF-8 bytes.
  HANDLE erro = GetStdHandle(STD_ERROR_HANDLE);
  DWORD modo = 0, escritos = 0;
  if (GetConsoleMode(erro, &modo) &&
      WriteConsoleW(erro, avisoLargo.data(), static_cast<DWORD>(avisoLargo.size()), &escritos,
                    nullptr))
    return;
  static_cast<void>(
      _write(_fileno(stderr), textoDoAviso.data(), static_cast<unsigned>(textoDoAviso.size())));
}

}  // namespace

void InstalaSinais(std::atomic<int> &sinal, const std::string &aviso) {
  textoDoAviso = aviso;
  const std::u16string largo = DeUtf8(aviso);
  avisoLargo.assign(largo.begin(), largo.end());
  destino = &sinal;
  std::signal(SIGINT, AoSinal);
  std::signal(SIGTERM, AoSinal);
}

// Windows has no SIGPIPE: a write to a closed pipe fails and is reported as such.
void IgnoraPipeFechado() {}

bool SaidaDeErroETerminal() {
  return _isatty(_fileno(stderr)) != 0;
}

int LarguraDoTerminal() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

int LarguraDaSaida() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

// The console tells of a resize only through its input queue, which the command line does not
// read: the next line drawn takes the new width.
struct AoRedimensionar::Estado {};
AoRedimensionar::AoRedimensionar(std::function<void()>) {}
AoRedimensionar::~AoRedimensionar() = default;

// Windows words its own errors in the user's language already; the C runtime's locale stays
// "C", so that no number changes its form.
void SegueIdioma() {}

// The arguments reach the command line in UTF-8 (taken from the system's wide ones): the folder
// is entered by its wide name, whatever the code page.
std::string EntraNaPasta(const std::string &pasta) {
  std::error_code erro;
  std::filesystem::current_path(std::filesystem::path(std::u8string(pasta.begin(), pasta.end())),
                                erro);
  return erro ? erro.message() : std::string();
}

std::string NomeDoUsuario(uint32_t uid) {
  return std::to_string(uid);
}

Usuario UsuarioAtual() {
  wchar_t nome[257] = {};
  DWORD n = sizeof nome / sizeof nome[0];
  if (GetUserNameW(nome, &n) == 0 || n == 0) return {};
  return {std::nullopt, ecf::Utf8(std::wstring_view(nome, n - 1))};
}

void DefineAmbiente(const std::string &nome, const std::string &valor) {
  (void)_putenv_s(nome.c_str(), valor.c_str());
}

}  // namespace linha_comando::sistema
