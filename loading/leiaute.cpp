#include "loading/leiaute.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "loading/sha256.h"
#include "printer_link/texto.h"

using ecf::DeTexto8;

namespace carga {

namespace {

constexpr std::uintmax_t kLimite = INT16_MAX;  // the load run keeps the length in 16 bits

// Stands for "a name that is neither a regular file nor a folder" (a FIFO, a device, a
// socket) in FalhaArquivo; no system call gives it.
constexpr int kNaoComum = -1;

// The one place that words a failure to reach the file, so every operation says the same.
[[noreturn]] void FalhaArquivo(int erro) {
  const std::string nome = kNomeLeiaute;
  if (erro == ENOENT) {
    // The folder searched: the operator may have started the program elsewhere.
    std::error_code e;
    const std::u8string pasta = std::filesystem::current_path(e).u8string();
    throw std::runtime_error("Arquivo não encontrado: " + nome + " na pasta " +
                             std::string(pasta.begin(), pasta.end()));
  }
  std::string causa;
  switch (erro) {
    case EACCES:
    case EPERM:
      causa = "sem permissão de leitura";
      break;
    case EISDIR:
      causa = "é uma pasta, não um arquivo";
      break;
    case kNaoComum:
      causa = "não é um arquivo comum";
      break;
    default:
      causa = std::generic_category().message(erro);
      break;
  }
  throw std::runtime_error("Não foi possível ler o arquivo " + nome + ": " + causa);
}

// Only a regular file is a layout file: a FIFO would block its reader until some writer came,
// and a device could give bytes without end.
void ExigeArquivoComum(std::filesystem::file_type tipo) {
  using std::filesystem::file_type;
  if (tipo == file_type::directory) FalhaArquivo(EISDIR);
  if (tipo != file_type::regular) FalhaArquivo(kNaoComum);
}

// Opens the file for reading without ever blocking: on POSIX the open is non-blocking (a FIFO
// opens at once instead of waiting for a writer) and the type is checked on the open handle,
// so a name swapped between a check and the open cannot slip through.
std::FILE *AbreLeiaute() {
#ifdef _WIN32
  std::error_code erro;
  const auto estado = std::filesystem::status(kNomeLeiaute, erro);
  if (erro) FalhaArquivo(erro.value());
  ExigeArquivoComum(estado.type());
  errno = 0;
  std::FILE *f = std::fopen(kNomeLeiaute, "rb");
  if (f == nullptr) FalhaArquivo(errno);
  return f;
#else
  const int fd = open(kNomeLeiaute, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) FalhaArquivo(errno);
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int e = errno;
    close(fd);
    FalhaArquivo(e);
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    FalhaArquivo(S_ISDIR(st.st_mode) ? EISDIR : kNaoComum);
  }
  std::FILE *f = fdopen(fd, "rb");  // binary: the line ends are ours to find
  if (f == nullptr) {
    const int e = errno;
    close(fd);
    FalhaArquivo(e);
  }
  return f;
#endif
}

void TiraEspacos(std::string &linha) {
  const auto fim = linha.find_last_not_of(' ');
  if (fim == std::string::npos) {
    linha.clear();
    return;
  }
  linha.erase(fim + 1);
  linha.erase(0, linha.find_first_not_of(' '));
}

[[noreturn]] void Estouro(std::uintmax_t tamanho) {
  throw std::overflow_error("Estouro: o arquivo " + std::string(kNomeLeiaute) + " tem " +
                            std::to_string(tamanho) + " bytes, acima do limite de " +
                            std::to_string(kLimite) + " bytes");
}

[[noreturn]] void CresceuNaLeitura() {
  throw std::overflow_error("Estouro: o arquivo " + std::string(kNomeLeiaute) + " passou de " +
                            std::to_string(kLimite) + " bytes durante a leitura");
}

}  // namespace

int16_t TamanhoLeiaute() {
  std::error_code erro;
  const auto estado = std::filesystem::status(kNomeLeiaute, erro);
  if (erro) FalhaArquivo(erro.value());
  ExigeArquivoComum(estado.type());
  const std::uintmax_t tamanho = std::filesystem::file_size(kNomeLeiaute, erro);
  if (erro) FalhaArquivo(erro.value());
  if (tamanho > kLimite) Estouro(tamanho);
  return static_cast<int16_t>(tamanho);
}

LeitorLeiaute::LeitorLeiaute(Uso uso)
    : arquivo_(AbreLeiaute()), limite_(uso == Uso::Carga ? kLimite : UINTMAX_MAX) {}

LeitorLeiaute::LeitorLeiaute(std::string_view bytes) : limite_(UINTMAX_MAX), memoria_(bytes) {}

LeitorLeiaute::~LeitorLeiaute() {
  Fecha();
}

void LeitorLeiaute::Fecha() {
  fechado_ = true;
  if (arquivo_ != nullptr) {
    (void)std::fclose(arquivo_);  // read-only: closing cannot lose anything
    arquivo_ = nullptr;
  }
}

int LeitorLeiaute::Byte() {
  if (!pendente_.empty()) {  // already counted when it was first read
    const auto c = static_cast<unsigned char>(pendente_.front());
    pendente_.erase(0, 1);
    return c;
  }
  if (arquivo_ == nullptr) {
    if (lidos_ >= memoria_.size()) return EOF;
    return static_cast<unsigned char>(memoria_[lidos_++]);
  }
  errno = 0;
  const int c = std::getc(arquivo_);
  if (c == EOF && std::ferror(arquivo_)) FalhaArquivo(errno);
  if (c != EOF && ++lidos_ > limite_) CresceuNaLeitura();
  return c;
}

int LeitorLeiaute::Proximo() {
  if (!inicio_) return Byte();
  inicio_ = false;
  std::string lidos;
  for (const char m : kMarcaBom) {
    const int c = Byte();
    if (c == EOF) break;
    lidos.push_back(static_cast<char>(c));
    if (static_cast<char>(c) != m) break;
  }
  if (lidos != kMarcaBom) pendente_.insert(0, lidos);  // not a BOM: these bytes are the line's
  return Byte();
}

template <typename PorByte>
bool LeitorLeiaute::Percorre(PorByte porByte) {
  if (fechado_) throw std::logic_error("LeitorLeiaute usado depois de Fecha");

  int c = Proximo();
  if (c == EOF) return false;

  // A line ends at CR or CR LF; a lone LF is part of the line.
  for (; c != EOF && c != '\r'; c = Byte()) porByte(static_cast<char>(c));
  if (c == '\r') {
    const int depois = Byte();
    if (depois != '\n' && depois != EOF) pendente_.insert(0, 1, static_cast<char>(depois));
  }
  return true;
}

std::optional<LinhaLeiaute> LeitorLeiaute::ProximaLinha() {
  std::string bytes;
  if (!Percorre([&](char b) { bytes.push_back(b); })) return std::nullopt;

  TiraEspacos(bytes);  // spaces only: tabs and lone LFs are part of the layout
  LinhaLeiaute linha;
  linha.numero = ++linhas_;
  linha.Texto = DeTexto8(bytes);
  linha.Codigo = linha.Texto.substr(0, 3);
  linha.bytes = std::move(bytes);
  return linha;
}

std::optional<std::u16string> LeitorLeiaute::ProximoCodigo() {
  // The same code ProximaLinha would give, from at most three bytes of the line and one flag:
  // the first three bytes after the leading spaces, less their trailing spaces only when the
  // rest of the line is blank (then Texto itself ends there).
  std::string codigo;
  bool antesDoCodigo = true;
  bool restoEmBranco = true;
  const bool achou = Percorre([&](char b) {
    if (antesDoCodigo && b == ' ') return;
    antesDoCodigo = false;
    if (codigo.size() < 3)
      codigo.push_back(b);
    else if (b != ' ')
      restoEmBranco = false;
  });
  if (!achou) return std::nullopt;
  ++linhas_;
  if (restoEmBranco) TiraEspacos(codigo);
  return DeTexto8(codigo);
}

std::vector<std::u16string> CodigosBanco() {
  std::vector<std::u16string> codigos;
  LeitorLeiaute leitor;
  while (auto codigo = leitor.ProximoCodigo()) codigos.push_back(std::move(*codigo));
  leitor.Fecha();
  return codigos;
}

ArquivoLeiaute ArquivoLeiaute::Le() {
  std::FILE *f = AbreLeiaute();
  std::string bytes;
  char bloco[4096];
  // One byte past the limit tells an oversized file without reading the rest of it.
  while (bytes.size() <= kLimite) {
    errno = 0;
    const size_t n =
        std::fread(bloco, 1, std::min<size_t>(sizeof bloco, kLimite + 1 - bytes.size()), f);
    if (n == 0) {
      const bool erro = std::ferror(f) != 0;
      const int e = errno != 0 ? errno : EIO;
      (void)std::fclose(f);
      if (erro) FalhaArquivo(e);
      return ArquivoLeiaute(std::move(bytes));
    }
    bytes.append(bloco, n);
  }
  (void)std::fclose(f);
  std::error_code erro;
  const std::uintmax_t tamanho = std::filesystem::file_size(kNomeLeiaute, erro);
  if (!erro && tamanho > kLimite) Estouro(tamanho);
  CresceuNaLeitura();  // its length was within the limit: it grew while read
}

ArquivoLeiaute::ArquivoLeiaute(std::string bytes) : bytes_(std::move(bytes)) {
  if (bytes_.size() > kLimite) Estouro(bytes_.size());
  LeitorLeiaute leitor(std::string_view{bytes_});
  while (auto linha = leitor.ProximaLinha()) linhas_.push_back(std::move(*linha));
  sha256_ = sha256::Hex(bytes_);
}

}  // namespace carga
