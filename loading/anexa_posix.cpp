#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "anexa.h"
#include "loading/registro.h"

namespace carga::registro {

namespace {

[[noreturn]] void FalhaArquivo(const std::filesystem::path &caminho, const std::string &causa) {
  throw std::runtime_error(caminho.string() + ": " + causa);
}

[[noreturn]] void FalhaArquivo(const std::filesystem::path &caminho, int erro) {
  FalhaArquivo(caminho, std::generic_category().message(erro));
}

// mkdir -p with 0700 for every folder it creates: the log tells which printers were loaded.
void CriaPastas(const std::filesystem::path &pasta) {
  std::filesystem::path atual;
  for (const auto &parte : pasta) {
    atual /= parte;
    if (mkdir(atual.c_str(), 0700) != 0 && errno != EEXIST) FalhaArquivo(atual, errno);
  }
  struct stat st {};
  if (stat(pasta.c_str(), &st) != 0) FalhaArquivo(pasta, errno);
  if (!S_ISDIR(st.st_mode)) FalhaArquivo(pasta, ENOTDIR);
}

// Takes back the `escritos` bytes of a line cut short, when nothing was appended after them:
// a half line would glue the next load's line to it and spoil the whole log for a reader.
void DesfazParcial(int fd, ssize_t escritos) {
  const off_t fim = lseek(fd, 0, SEEK_CUR);  // with O_APPEND, just past what was written
  struct stat st {};
  if (fim < escritos || fstat(fd, &st) != 0 || st.st_size != fim) return;
  if (ftruncate(fd, fim - escritos) != 0) return;  // the failure is reported all the same
}

}  // namespace

std::filesystem::path CaminhoRegistro() {
  const char *estado = std::getenv("XDG_STATE_HOME");
  std::filesystem::path base;
  // A relative XDG_STATE_HOME is invalid and must be ignored.
  if (estado != nullptr && std::filesystem::path(estado).is_absolute()) {
    base = estado;
  } else {
    const char *casa = std::getenv("HOME");
    if (casa == nullptr || !std::filesystem::path(casa).is_absolute())
      throw std::runtime_error("nem XDG_STATE_HOME nem HOME indicam uma pasta absoluta");
    base = std::filesystem::path(casa) / ".local" / "state";
  }
  return base / "leiaute-cheque" / "cargas.jsonl";
}

std::filesystem::path CaminhoRegistroAnterior() {
  return "/var/log/leiaute-cheque/cargas-anteriores.jsonl";
}

void AnexaLinha(const std::filesystem::path &caminho, const std::string &linha) {
  CriaPastas(caminho.parent_path());
  // O_NONBLOCK: a FIFO in the log's place must not hold the program (with the port still open
  // and locked); without a reader its open fails at once, with one it is refused below.
  // O_NOFOLLOW: a link in the log's place is refused, never written through (to whatever file
  // another user pointed it at).
  const int fd = open(caminho.c_str(),
                      O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600);
  if (fd < 0 && errno == ELOOP) FalhaArquivo(caminho, "é um link simbólico, não um arquivo comum");
  if (fd < 0) FalhaArquivo(caminho, errno);
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int erro = errno;
    close(fd);
    FalhaArquivo(caminho, erro);
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    FalhaArquivo(caminho, "não é um arquivo comum");
  }
  // A last line left without its end (a write cut short elsewhere, or bytes someone appended)
  // would swallow this one: it then starts with a line end of its own.
  char ultimo = '\n';
  if (st.st_size > 0 && pread(fd, &ultimo, 1, st.st_size - 1) != 1) ultimo = '\n';
  const std::string texto = ultimo == '\n' ? linha : '\n' + linha;
  // O_APPEND makes the seek to the end and the write one step: two programs appending at once
  // each land a whole line.
  const ssize_t n = write(fd, texto.data(), texto.size());
  const int erro = errno;
  if (n > 0 && static_cast<size_t>(n) < texto.size()) DesfazParcial(fd, n);
  close(fd);
  if (n < 0) FalhaArquivo(caminho, erro);
  if (static_cast<size_t>(n) != texto.size())
    FalhaArquivo(caminho, "linha não gravada: " + std::generic_category().message(ENOSPC));
}

bool TempoLocal(std::time_t instante, std::tm &local, long &desvioMinutos) {
  if (localtime_r(&instante, &local) == nullptr) return false;
  desvioMinutos = local.tm_gmtoff / 60;
  return true;
}

std::string NomeMaquina() {
  char nome[HOST_NAME_MAX + 1] = {};
  if (gethostname(nome, sizeof nome - 1) != 0) return "";
  return nome;
}

bool LeArquivoComum(const std::filesystem::path &caminho, uintmax_t limite, std::string &bytes) {
  // O_NONBLOCK: a FIFO in the file's place is refused below, never waited on.
  const int fd = open(caminho.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool certo = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  bytes.clear();
  // Read to the end rather than trusting the size: the file may grow meanwhile.
  char bloco[8192];
  while (certo) {
    const ssize_t n = read(fd, bloco, sizeof bloco);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      certo = n == 0;
      break;
    }
    bytes.append(bloco, static_cast<size_t>(n));
    certo = bytes.size() <= limite;
  }
  close(fd);
  return certo;
}

std::FILE *AbreParaLer(const std::filesystem::path &caminho) {
  const int fd = open(caminho.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return nullptr;
  if (fd < 0) FalhaArquivo(caminho, errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    FalhaArquivo(caminho, "não é um arquivo comum");
  }
  std::FILE *f = fdopen(fd, "rb");
  if (f == nullptr) {
    const int erro = errno;
    close(fd);
    FalhaArquivo(caminho, erro);
  }
  return f;
}

uintmax_t TamanhoAberto(std::FILE *f, const std::filesystem::path &caminho) {
  struct stat st {};
  if (fstat(fileno(f), &st) != 0) FalhaArquivo(caminho, errno);
  return static_cast<uintmax_t>(st.st_size);
}

void LeEm(std::FILE *f, const std::filesystem::path &caminho, uintmax_t posicao, char *destino,
          size_t tamanho) {
  while (tamanho > 0) {
    const ssize_t n = pread(fileno(f), destino, tamanho, static_cast<off_t>(posicao));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FalhaArquivo(caminho, errno);
    if (n == 0) FalhaArquivo(caminho, "o arquivo encolheu durante a leitura");
    destino += n;
    posicao += static_cast<uintmax_t>(n);
    tamanho -= static_cast<size_t>(n);
  }
}

}  // namespace carga::registro
