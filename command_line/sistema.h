// What the command line asks of its system: signals, the terminal, the working folder, the
// language of the system's own error texts. One file for each system (sistema_posix.cpp,
// sistema_win.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace linha_comando::sistema {

// Makes the signals that ask a load to stop (Ctrl+C, SIGTERM, and on POSIX SIGHUP: the SSH
// session or terminal went away) store their number in `sinal`, and write `aviso` once, at
// once, on standard error: the load itself only stops after the command in flight.
void InstalaSinais(std::atomic<int> &sinal, const std::string &aviso);

// A reader that went away (`| head`) must not end a load halfway: a write to a closed pipe
// fails instead of killing the program.
void IgnoraPipeFechado();

// Whether standard error is a terminal (a line redrawn in place) or not (one line per command).
bool SaidaDeErroETerminal();

// The width in columns of the terminal on standard error; 0 when it cannot be told.
int LarguraDoTerminal();

// The width in columns of the terminal on standard output; 0 when it is not a terminal (a pipe,
// a file) or the width cannot be told.
int LarguraDaSaida();

// While it lives, calls `redesenha` (on a thread of its own) each time the terminal changes
// size; on a system that does not tell, it does nothing and the next line drawn takes the new
// width.
class AoRedimensionar {
 public:
  explicit AoRedimensionar(std::function<void()> redesenha);
  ~AoRedimensionar();
  AoRedimensionar(const AoRedimensionar &) = delete;
  AoRedimensionar &operator=(const AoRedimensionar &) = delete;

 private:
  struct Estado;
  std::unique_ptr<Estado> estado_;
};

// The system's own error texts (a folder that cannot be entered, a file that cannot be read)
// in the user's language, as the locale's messages category says; numbers and everything else
// stay as they are.
void SegueIdioma();

// Makes `pasta` (as the arguments give it) the current folder; "" when done, otherwise the
// system's reason.
std::string EntraNaPasta(const std::string &pasta);

// The user running the program: their number (none on Windows) and name ("" when the system
// gives none).
struct Usuario {
  std::optional<uint32_t> uid;
  std::string nome;
};
Usuario UsuarioAtual();

// The name of the user numbered `uid`, or the number itself when the system knows no name.
std::string NomeDoUsuario(uint32_t uid);

// Sets the environment variable `nome` to `valor` for this process and the library it loads.
void DefineAmbiente(const std::string &nome, const std::string &valor);

}  // namespace linha_comando::sistema
