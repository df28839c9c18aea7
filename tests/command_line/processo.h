// Runs a program as a child process with an environment and a working folder of the test's
// choosing, its standard output and error captured through pipes. Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct Saida {
  int status = -1;  // exit status, or -1 when it ended by a signal
  int sinal = 0;    // the signal that ended it, 0 when it exited
  std::string saida;
  std::string erros;
};

class Processo {
 public:
  // Starts `programa` with `argumentos` (argv[1..]) in folder `pasta`, with exactly `ambiente`
  // as its environment. Throws std::runtime_error when it cannot start.
  Processo(const std::string &programa, const std::vector<std::string> &argumentos,
           const std::map<std::string, std::string> &ambiente, const std::string &pasta);
  ~Processo();  // kills the child if it is still running
  Processo(const Processo &) = delete;
  Processo &operator=(const Processo &) = delete;

  // Reads the child's output until `pronto(erros)` holds; false when the child closed its
  // standard error or `espera` passed first.
  bool EsperaErros(const std::function<bool(const std::string &)> &pronto,
                   std::chrono::milliseconds espera);
  void Sinal(int sinal) const;
  pid_t Pid() const { return pid_; }
  // Closes the reading end of standard error, and of standard output too with `saidaTambem`,
  // as a reader that went away (`| head -c1`) does: the child's next write there fails.
  void FechaLeitura(bool saidaTambem);
  // Reads everything until the child closes both pipes, and waits for it; throws after
  // `espera` (the child is killed).
  Saida Termina(std::chrono::milliseconds espera = std::chrono::seconds(60));

 private:
  // One poll round over the open pipes; false when the deadline passed.
  bool Le(std::chrono::steady_clock::time_point limite);

  pid_t pid_ = -1;
  int saida_ = -1;
  int erros_ = -1;
  Saida lido_;
};

// Runs to the end: Processo(...).Termina().
Saida Executa(const std::string &programa, const std::vector<std::string> &argumentos,
              const std::map<std::string, std::string> &ambiente, const std::string &pasta);
