#include <io.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "sistema.h"

namespace sistema {

namespace {

std::atomic<int> *destino = nullptr;

// Ctrl+C and Ctrl+Break in the console reach the C runtime as SIGINT (on a thread of their own,
// where the handler only sets the flag); SIGTERM is never raised from outside on Windows. The
// runtime resets a handler to the default once it ran, so it installs itself again.
extern "C" void AoSinal(int sinal) {
  std::signal(sinal, AoSinal);
  if (destino != nullptr) destino->store(sinal);
}

}  // namespace

void InstalaSinais(std::atomic<int> &sinal) {
  destino = &sinal;
  std::signal(SIGINT, AoSinal);
  std::signal(SIGTERM, AoSinal);
}

// Windows has no SIGPIPE: a write to a closed pipe fails and is reported as such.
void IgnoraPipeFechado() {}

bool SaidaDeErroETerminal() {
  return _isatty(_fileno(stderr)) != 0;
}

// The arguments reach the command line in UTF-8 (taken from the system's wide ones): the folder
// is entered by its wide name, whatever the code page.
std::string EntraNaPasta(const std::string &pasta) {
  std::error_code erro;
  std::filesystem::current_path(std::filesystem::path(std::u8string(pasta.begin(), pasta.end())),
                                erro);
  return erro ? erro.message() : std::string();
}

}  // namespace sistema
