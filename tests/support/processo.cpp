/*
 * Runs a program as a child and reads its output and error pipes from this side. Le polls both
 * pipes up to a deadline and appends what arrives to lido_. EsperaErros reads until the error text
 * so far passes a test. Termina drains both pipes to their end, then reaps the child and records
 * how it ended. A pipe at its end is closed and set to -1, and every reader checks for that; pid_
 * at -1 marks a reaped child.
 */
#include "tests/support/processo.h"

#include "simulator/processo/processo.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

Processo::Processo(const std::string &programa, const std::vector<std::string> &argumentos,
                   const std::map<std::string, std::string> &ambiente, const std::string &pasta) {
  std::vector<std::string> args = {programa};
  args.insert(args.end(), argumentos.begin(), argumentos.end());
  std::vector<std::string> env;
  env.reserve(ambiente.size());
  for (const auto &[nome, valor] : ambiente)
    env.push_back(std::string(nome).append("=").append(valor));
  const simulador::ProcessoFilho filho = simulador::IniciaProcesso(args, env, pasta, true);
  pid_ = filho.pid;
  saida_ = filho.saida;
  erros_ = filho.erros;
}

Processo::~Processo() {
  if (saida_ >= 0) close(saida_);
  if (erros_ >= 0) close(erros_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool Processo::Le(std::chrono::steady_clock::time_point limite) {
  const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
      limite - std::chrono::steady_clock::now());
  // Milliseconds truncate: with 0.6 ms left, resta is 0 and the call ends as if the deadline had
  // passed.
  if (resta.count() <= 0) return false;
  pollfd p[2] = {{saida_, POLLIN, 0}, {erros_, POLLIN, 0}};
  const int n = poll(p, 2, static_cast<int>(resta.count()));
  if (n < 0 && errno != EINTR) throw std::runtime_error("poll");
  int *fds[2] = {&saida_, &erros_};
  std::string *destinos[2] = {&lido_.saida, &lido_.erros};
  for (int i = 0; i < 2; ++i) {
    // A closed pipe holds -1, which poll ignores, so its revents stay 0.
    if (*fds[i] < 0 || p[i].revents == 0) continue;
    char bloco[4096];
    const ssize_t lidos = read(*fds[i], bloco, sizeof bloco);
    if (lidos > 0) {
      destinos[i]->append(bloco, static_cast<size_t>(lidos));
    } else if (lidos == 0 || errno != EINTR) {
      close(*fds[i]);
      *fds[i] = -1;
    }
  }
  // True even when poll timed out or nothing was read; only a passed deadline gives false.
  return true;
}

bool Processo::EsperaErros(const std::function<bool(const std::string &)> &pronto,
                           std::chrono::milliseconds espera) {
  const auto limite = std::chrono::steady_clock::now() + espera;
  while (!pronto(lido_.erros)) {
    // Once the error pipe is closed, its text can no longer change, so the test can never pass.
    if (erros_ < 0 || !Le(limite)) return false;
  }
  return true;
}

void Processo::Sinal(int sinal) const {
  if (kill(pid_, sinal) != 0) throw std::runtime_error("kill");
}

void Processo::FechaLeitura(bool saidaTambem) {
  int *fds[2] = {&erros_, &saida_};
  for (int i = 0; i < (saidaTambem ? 2 : 1); ++i) {
    if (*fds[i] >= 0) close(*fds[i]);
    *fds[i] = -1;
  }
}

Saida Processo::Termina(std::chrono::milliseconds espera) {
  const auto limite = std::chrono::steady_clock::now() + espera;
  auto atrasou = [&] {
    kill(pid_, SIGKILL);
    throw std::runtime_error("the program did not end in time; its errors: " + lido_.erros);
  };
  while (saida_ >= 0 || erros_ >= 0) {
    // On timeout the child is killed and the exception carries its errors; pid_ stays set, so the
    // destructor reaps it.
    if (!Le(limite)) atrasou();
  }
  int estado = 0;
  // Both pipes closed: by the child, which has ended or is ending, or by the test, in which
  // case the child may still work a while: wait for it with the same bound.
  for (;;) {
    const pid_t r = waitpid(pid_, &estado, WNOHANG);
    if (r == pid_) break;
    if (r < 0) throw std::runtime_error("waitpid");
    if (std::chrono::steady_clock::now() >= limite) atrasou();
    // Checks for the exit every 20 ms until the deadline set at the start.
    poll(nullptr, 0, 20);
  }
  // Marks the child reaped, so the destructor neither kills it nor waits for it.
  pid_ = -1;
  if (WIFEXITED(estado)) lido_.status = WEXITSTATUS(estado);
  if (WIFSIGNALED(estado)) lido_.sinal = WTERMSIG(estado);
  return lido_;
}

Saida Executa(const std::string &programa, const std::vector<std::string> &argumentos,
              const std::map<std::string, std::string> &ambiente, const std::string &pasta) {
  return Processo(programa, argumentos, ambiente, pasta).Termina();
}
