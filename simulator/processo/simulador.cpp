#include "simulator/processo/simulador.h"

#include "caminhos.h"
#include "simulator/processo/processo.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace simulador {

namespace {

using Relogio = std::chrono::steady_clock;

// Reads from `fd` until `fim` says stop, end of file, or `limite`; false on timeout.
template <typename Fim>
bool LeAte(int fd, std::string &lido, Relogio::time_point limite, Fim fim) {
  while (!fim(lido)) {
    const auto resta = std::chrono::ceil<std::chrono::milliseconds>(limite - Relogio::now());
    if (resta.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>(resta.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return false;
    if (n < 0) throw std::runtime_error("poll: " + std::string(std::strerror(errno)));
    char bloco[256];
    const ssize_t r = read(fd, bloco, sizeof bloco);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return true;  // end of file: the child closed its output (or ended)
    lido.append(bloco, static_cast<size_t>(r));
  }
  return true;
}

// Removes the record file and the temporary folder, best effort: it runs on the way out (a
// failed start about to throw, or the destructor), where nothing could report a failure, and
// a removal that fails leaves no more than a stray entry in the temporary folder.
void ApagaPasta(const std::string &pasta, const std::string &registro) noexcept {
  (void)std::remove(registro.c_str());  // absent when the simulator never opened it
  (void)std::remove(pasta.c_str());
}

}  // namespace

const char *ProgramaDoSimulador() {
  return caminho::kSimuladorEcf;
}

Simulador::Simulador(std::vector<std::string> opcoes, std::chrono::milliseconds espera,
                     const std::string &programa) {
  const char *tmp = std::getenv("TMPDIR");
  std::string modelo =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/simulador-XXXXXX";
  if (mkdtemp(modelo.data()) == nullptr)
    throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
  pasta_ = modelo;
  registro_ = pasta_ + "/registro.txt";

  std::vector<std::string> args{programa, "--pty", "--record", registro_};
  args.insert(args.end(), opcoes.begin(), opcoes.end());
  try {
    const ProcessoFilho filho = IniciaProcesso(args, AmbienteAtual());
    pid_ = filho.pid;
    saida_ = filho.saida;
  } catch (const std::runtime_error &) {
    ApagaPasta(pasta_, registro_);
    throw;
  }

  std::string lido;
  const bool ok = LeAte(saida_, lido, Relogio::now() + espera,
                        [](const std::string &s) { return s.find('\n') != std::string::npos; });
  const size_t fim = lido.find('\n');
  if (!ok || fim == std::string::npos || fim == 0) {
    const int estado = Para();
    ApagaPasta(pasta_, registro_);
    throw std::runtime_error(programa + " não deu o caminho do pty (estado " +
                             std::to_string(estado) + ", saída \"" + lido + "\")");
  }
  dispositivo_ = lido.substr(0, fim);
}

Simulador::~Simulador() {
  try {
    Para();
  } catch (const std::exception &) {
    // A destructor cannot report that the orderly stop failed (a failed poll, no memory): the
    // child is killed and reaped without waiting for its output, so that none outlives us.
    if (pid_ > 0) {
      (void)kill(pid_, SIGKILL);  // cannot fail for our own unreaped child
      while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    if (saida_ >= 0) (void)close(saida_);  // read end only: closing loses nothing
  }
  ApagaPasta(pasta_, registro_);
}

void Simulador::UsaComoCom(int porta) const {
  setenv(("QUORVEL_COM" + std::to_string(porta)).c_str(), dispositivo_.c_str(), 1);
}

std::string Simulador::Registro() const {
  std::ifstream f(registro_, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> Simulador::Linhas() const {
  std::vector<std::string> linhas;
  std::istringstream s(Registro());
  for (std::string l; std::getline(s, l);) linhas.push_back(l);
  return linhas;
}

int Simulador::Para(std::chrono::milliseconds espera) {
  int estado = -1;
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // The child's end closes its output: wait for that end of file, bounded.
    std::string resto;
    if (!LeAte(saida_, resto, Relogio::now() + espera, [](const std::string &) { return false; }))
      kill(pid_, SIGKILL);
    while (waitpid(pid_, &estado, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  if (saida_ >= 0) close(saida_);
  saida_ = -1;
  return estado;
}

}  // namespace simulador
