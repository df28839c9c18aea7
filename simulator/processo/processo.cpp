/*
 * Starts a program as a child through posix_spawn and hands back its pid and the read ends of its
 * output pipes. The child's standard input comes from /dev/null and its standard output goes to a
 * pipe. Its standard error gets its own pipe only when `separaErros` is set, and it runs in
 * `pasta` when that is not empty. Preparo releases the spawn's file actions and attributes on
 * every exit, and the caller owns the returned read ends.
 */
#include "simulator/processo/processo.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char **environ;

namespace simulador {

namespace {

// A null-terminated array of pointers into `textos`, as exec takes it.
std::vector<char *> Ponteiros(std::vector<std::string> &textos) {
  // The pointers stay valid only while `textos` lives unresized, so callers keep the strings alive
  // until the spawn returns.
  std::vector<char *> p;
  p.reserve(textos.size() + 1);
  for (auto &t : textos) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

// The spawn's file actions and attributes, released however the start ends.
struct Preparo {
  posix_spawn_file_actions_t acoes;
  posix_spawnattr_t atributos;
  Preparo() {
    posix_spawn_file_actions_init(&acoes);
    posix_spawnattr_init(&atributos);
  }
  ~Preparo() {
    posix_spawnattr_destroy(&atributos);
    posix_spawn_file_actions_destroy(&acoes);
  }
  Preparo(const Preparo &) = delete;
  Preparo &operator=(const Preparo &) = delete;
};

void Fecha(int (&tubo)[2]) {
  for (int &fd : tubo) {
    if (fd >= 0) (void)close(fd);  // a pipe's end that was never used: nothing to lose
    // Marked -1 so that a second call closes nothing twice.
    fd = -1;
  }
}

}  // namespace

ProcessoFilho IniciaProcesso(const std::vector<std::string> &argv,
                             const std::vector<std::string> &envp, const std::string &pasta,
                             bool separaErros) {
  if (argv.empty()) throw std::invalid_argument("IniciaProcesso: argv is empty");
  const std::string &programa = argv.front();
  // Copies are needed because exec takes non-const char pointers; they outlive the spawn call.
  std::vector<std::string> args = argv;
  std::vector<std::string> ambiente = envp;
  const std::vector<char *> pArgs = Ponteiros(args);
  const std::vector<char *> pAmbiente = Ponteiros(ambiente);

  int saida[2] = {-1, -1};
  int erros[2] = {-1, -1};
  // O_CLOEXEC keeps these ends out of any other exec'd program. If only the second pipe fails,
  // `saida` alone is open to close.
  if (pipe2(saida, O_CLOEXEC) != 0 || (separaErros && pipe2(erros, O_CLOEXEC) != 0)) {
    const int e = errno;
    Fecha(saida);
    throw std::runtime_error("não foi possível iniciar " + programa +
                             ": pipe2: " + std::strerror(e));
  }

  Preparo p;
  // dup2 clears close-on-exec on the child's copy only.
  posix_spawn_file_actions_addopen(&p.acoes, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&p.acoes, saida[1], STDOUT_FILENO);
  if (separaErros) posix_spawn_file_actions_adddup2(&p.acoes, erros[1], STDERR_FILENO);
  if (!pasta.empty()) posix_spawn_file_actions_addchdir_np(&p.acoes, pasta.c_str());
  sigset_t todos;
  sigset_t nenhum;
  sigfillset(&todos);
  sigemptyset(&nenhum);
  // Every signal is reset to default and the mask is emptied, so none the parent ignores or blocks
  // reaches the child that way.
  posix_spawnattr_setsigdefault(&p.atributos, &todos);
  posix_spawnattr_setsigmask(&p.atributos, &nenhum);
  posix_spawnattr_setflags(&p.atributos, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  ProcessoFilho filho;
  const int e = posix_spawn(&filho.pid, programa.c_str(), &p.acoes, &p.atributos, pArgs.data(),
                            pAmbiente.data());
  (void)close(saida[1]);
  if (separaErros) (void)close(erros[1]);
  if (e != 0) {
    (void)close(saida[0]);
    if (separaErros) (void)close(erros[0]);
    throw std::runtime_error("não foi possível iniciar " + programa +
                             (pasta.empty() ? "" : " em " + pasta) + ": " + std::strerror(e));
  }
  filho.saida = saida[0];
  filho.erros = separaErros ? erros[0] : -1;
  return filho;
}

std::vector<std::string> AmbienteAtual() {
  std::vector<std::string> ambiente;
  for (char **e = environ; *e != nullptr; ++e) ambiente.emplace_back(*e);
  return ambiente;
}

}  // namespace simulador
