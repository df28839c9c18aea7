#include "loading/leiaute.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "printer_link/texto8.h"

namespace {

constexpr std::uintmax_t kLimite = INT16_MAX;  // the load run keeps the length in 16 bits

// The one place that words a failure to reach the file, so every operation says the same.
[[noreturn]] void FalhaArquivo(int erro) {
  const std::string nome = NomeLeiaute;
  if (erro == ENOENT) throw std::runtime_error("Arquivo não encontrado: " + nome);
  std::string causa;
  switch (erro) {
    case EACCES:
    case EPERM: causa = "sem permissão de leitura"; break;
    case EISDIR: causa = "é uma pasta, não um arquivo"; break;
    default: causa = std::generic_category().message(erro); break;
  }
  throw std::runtime_error("Não foi possível ler o arquivo " + nome + ": " + causa);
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

}  // namespace

int16_t TamanhoLeiaute() {
  std::error_code erro;
  const std::uintmax_t tamanho = std::filesystem::file_size(NomeLeiaute, erro);
  if (erro) FalhaArquivo(erro.value());
  if (tamanho > kLimite)
    throw std::overflow_error("Estouro: o arquivo " + std::string(NomeLeiaute) + " tem " +
                              std::to_string(tamanho) + " bytes, acima do limite de " +
                              std::to_string(kLimite) + " bytes");
  return static_cast<int16_t>(tamanho);
}

LeitorLeiaute::LeitorLeiaute() {
  errno = 0;
  arquivo_ = std::fopen(NomeLeiaute, "rb");  // binary: the line ends are ours to find
  if (arquivo_ == nullptr) FalhaArquivo(errno);
}

LeitorLeiaute::~LeitorLeiaute() { Fecha(); }

void LeitorLeiaute::Fecha() {
  if (arquivo_ != nullptr) {
    std::fclose(arquivo_);  // read-only: closing cannot lose anything
    arquivo_ = nullptr;
  }
}

int LeitorLeiaute::Byte() {
  errno = 0;
  const int c = std::getc(arquivo_);
  if (c == EOF && std::ferror(arquivo_)) FalhaArquivo(errno);
  return c;
}

std::optional<LinhaLeiaute> LeitorLeiaute::ProximaLinha() {
  if (arquivo_ == nullptr)
    throw std::logic_error("LeitorLeiaute usado depois de Fecha");

  int c = Byte();
  if (c == EOF) return std::nullopt;

  // A line ends at CR or CR LF; a lone LF is part of the line.
  std::string bytes;
  for (; c != EOF && c != '\r'; c = Byte()) bytes.push_back(static_cast<char>(c));
  if (c == '\r') {
    const int depois = Byte();
    if (depois != '\n' && depois != EOF) std::ungetc(depois, arquivo_);
  }

  TiraEspacos(bytes);  // spaces only: tabs and lone LFs are part of the layout
  LinhaLeiaute linha;
  linha.Texto = DeTexto8(bytes);
  linha.Codigo = linha.Texto.substr(0, 3);
  return linha;
}

std::vector<std::u16string> CodigosBanco() {
  std::vector<std::u16string> codigos;
  LeitorLeiaute leitor;
  while (auto linha = leitor.ProximaLinha()) codigos.push_back(std::move(linha->Codigo));
  leitor.Fecha();
  return codigos;
}
