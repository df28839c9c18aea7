#include <libintl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "sistema.h"

namespace linha_comando::sistema {

namespace {

std::atomic<int> *destino = nullptr;
std::string textoDoAviso;  // set before the handlers, only read by them
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

// Only what is safe in a handler: an atomic exchange and write(2).
extern "C" void AoSinal(int sinal) {
  if (destino == nullptr) return;
  if (destino->exchange(sinal) != 0) return;  // said once
  const int erro = errno;
  static_cast<void>(!write(STDERR_FILENO, textoDoAviso.data(), textoDoAviso.size()));
  errno = erro;
}

}  // namespace

// No SA_RESTART: every wait either retries on EINTR up to its own deadline (the library's poll)
// or is on a regular file, which a signal does not interrupt.
void InstalaSinais(std::atomic<int> &sinal, const std::string &aviso) {
  textoDoAviso = aviso;
  destino = &sinal;
  struct sigaction acao {};
  acao.sa_handler = AoSinal;
  sigemptyset(&acao.sa_mask);
  sigaction(SIGINT, &acao, nullptr);
  sigaction(SIGTERM, &acao, nullptr);
  sigaction(SIGHUP, &acao, nullptr);
}

// The progress that cannot be written is dropped, and a result that cannot be delivered makes
// the status 1.
void IgnoraPipeFechado() {
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
}

bool SaidaDeErroETerminal() {
  return isatty(STDERR_FILENO) == 1;
}

int LarguraDoTerminal() {
  winsize tamanho{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &tamanho) != 0) return 0;
  return tamanho.ws_col;
}

int LarguraDaSaida() {
  winsize tamanho{};
  if (isatty(STDOUT_FILENO) != 1 || ioctl(STDOUT_FILENO, TIOCGWINSZ, &tamanho) != 0) return 0;
  return tamanho.ws_col;
}

// SIGWINCH is taken by sigwait on a thread of its own, which may then draw under the view's
// lock; a handler could not. Every signal is blocked on that thread, so that Ctrl+C still
// reaches the main thread and interrupts its waits there.
struct AoRedimensionar::Estado {
  std::function<void()> redesenha;
  std::atomic<bool> fim{false};
  sigset_t antes{};
  std::thread fio;
};

AoRedimensionar::AoRedimensionar(std::function<void()> redesenha)
    : estado_(std::make_unique<Estado>()) {
  Estado *e = estado_.get();
  e->redesenha = std::move(redesenha);
  sigset_t todos;
  sigfillset(&todos);
  pthread_sigmask(SIG_SETMASK, &todos, &e->antes);  // the thread starts with this mask
  e->fio = std::thread([e] {
    sigset_t winch;
    sigemptyset(&winch);
    sigaddset(&winch, SIGWINCH);
    int sinal = 0;
    while (sigwait(&winch, &sinal) == 0 && !e->fim.load()) e->redesenha();
  });
  sigset_t principal = e->antes;  // the main thread leaves SIGWINCH to the thread
  sigaddset(&principal, SIGWINCH);
  pthread_sigmask(SIG_SETMASK, &principal, nullptr);
}

AoRedimensionar::~AoRedimensionar() {
  estado_->fim.store(true);
  pthread_kill(estado_->fio.native_handle(), SIGWINCH);
  estado_->fio.join();
  pthread_sigmask(SIG_SETMASK, &estado_->antes, nullptr);
}

// Only the messages category: LC_NUMERIC and LC_CTYPE stay "C", so no number is written with a
// locale's separators and no byte is classified differently. glibc's texts come in UTF-8, the
// program's own output, whatever the locale's character set.
void SegueIdioma() {
  static_cast<void>(std::setlocale(LC_MESSAGES, ""));
  static_cast<void>(bind_textdomain_codeset("libc", "UTF-8"));
}

std::string EntraNaPasta(const std::string &pasta) {
  if (chdir(pasta.c_str()) == 0) return {};
  return std::strerror(errno);
}

std::string NomeDoUsuario(uint32_t uid) {
  passwd registro{};
  passwd *achado = nullptr;
  std::string memoria(16384, '\0');
  if (getpwuid_r(static_cast<uid_t>(uid), &registro, memoria.data(), memoria.size(), &achado) ==
          0 &&
      achado != nullptr && achado->pw_name != nullptr && achado->pw_name[0] != '\0')
    return achado->pw_name;
  return std::to_string(uid);
}

Usuario UsuarioAtual() {
  const auto uid = static_cast<uint32_t>(getuid());
  return {uid, NomeDoUsuario(uid)};
}

void DefineAmbiente(const std::string &nome, const std::string &valor) {
  (void)setenv(nome.c_str(), valor.c_str(), 1);
}

}  // namespace linha_comando::sistema
