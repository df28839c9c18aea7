#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "anexa.h"
#include "loading/registro.h"

namespace registro {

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

void AnexaLinha(const std::filesystem::path &caminho, const std::string &linha) {
  CriaPastas(caminho.parent_path());
  // O_NONBLOCK: a FIFO in the log's place must not hold the program (with the port still open
  // and locked); without a reader its open fails at once, with one it is refused below.
  const int fd =
      open(caminho.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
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
  // O_APPEND makes the seek to the end and the write one step: two programs appending at once
  // each land a whole line.
  const ssize_t n = write(fd, linha.data(), linha.size());
  const int erro = errno;
  if (n > 0 && static_cast<size_t>(n) < linha.size()) DesfazParcial(fd, n);
  close(fd);
  if (n < 0) FalhaArquivo(caminho, erro);
  if (static_cast<size_t>(n) != linha.size())
    FalhaArquivo(caminho, "linha não gravada: " + std::generic_category().message(ENOSPC));
}

}  // namespace registro
