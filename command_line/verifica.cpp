#include "command_line/verifica.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "loading/leiaute.h"
#include "printer_link/texto.h"

namespace {

// "*38|" and the line must fit the 16-bit length that the exchange hands to the library.
constexpr size_t kMaiorLinha = INT16_MAX - 4;

struct Quebras {
  bool cr = false;
  bool lf = false;
};

// Which line-end bytes the file holds, in bounded memory whatever its size.
Quebras LeQuebras() {
  std::ifstream arquivo(NomeLeiaute, std::ios::binary);
  Quebras q;
  char bloco[4096];
  while (arquivo.read(bloco, sizeof bloco) || arquivo.gcount() > 0) {
    const std::string_view lido(bloco, static_cast<size_t>(arquivo.gcount()));
    q.cr = q.cr || lido.find('\r') != std::string_view::npos;
    q.lf = q.lf || lido.find('\n') != std::string_view::npos;
  }
  return q;
}

// What the check needs of one line: its Codigo and what it holds, never the line itself.
struct Resumo {
  std::string codigo;          // Codigo's bytes: the first three of Texto
  std::uintmax_t tamanho = 0;  // Texto's length in bytes (the line less its outer spaces)
  bool tabulacao = false;
  bool lf = false;
};

// The file's lines as the load run's reader splits and trims them (a line ends at CR or
// CR LF, a lone LF is part of it, Texto is the line less its leading and trailing spaces),
// gathered byte by byte into a Resumo, so that a line of any length costs a few bytes.
class Linhas {
 public:
  Linhas() : arquivo_(std::fopen(NomeLeiaute, "rb")) {
    if (arquivo_ == nullptr) Falha();
  }
  ~Linhas() { (void)std::fclose(arquivo_); }  // read-only: closing cannot lose anything
  Linhas(const Linhas &) = delete;
  Linhas &operator=(const Linhas &) = delete;

  std::optional<Resumo> Proxima() {
    int c = Byte();
    if (c == EOF) return std::nullopt;
    Resumo r;
    std::uintmax_t posicao = 0;
    std::optional<std::uintmax_t> primeiro;  // of the bytes that are not spaces
    std::uintmax_t ultimo = 0;
    for (; c != EOF && c != '\r'; c = Byte(), ++posicao) {
      if (c != ' ') {
        if (!primeiro) primeiro = posicao;
        ultimo = posicao;
        r.tabulacao = r.tabulacao || c == '\t';
        r.lf = r.lf || c == '\n';
      }
      // Three bytes from the first that is not a space; spaces among them are cut below
      // when Texto ends before them.
      if (primeiro && r.codigo.size() < 3) r.codigo.push_back(static_cast<char>(c));
    }
    if (c == '\r') {
      const int depois = Byte();
      if (depois != '\n' && depois != EOF) devolvido_ = depois;
    }
    r.tamanho = primeiro ? ultimo - *primeiro + 1 : 0;
    if (r.codigo.size() > r.tamanho) r.codigo.resize(static_cast<size_t>(r.tamanho));
    return r;
  }

 private:
  int Byte() {
    if (devolvido_ != EOF) return std::exchange(devolvido_, EOF);
    if (posicao_ == cheio_) {
      errno = 0;
      cheio_ = std::fread(bloco_.data(), 1, bloco_.size(), arquivo_);
      posicao_ = 0;
      if (cheio_ == 0) {
        if (std::ferror(arquivo_)) Falha();
        return EOF;
      }
    }
    return static_cast<unsigned char>(bloco_[posicao_++]);
  }
  // Worded as the reader words a failure to read the file.
  [[noreturn]] static void Falha() {
    const int erro = errno != 0 ? errno : EIO;
    throw std::runtime_error("Não foi possível ler o arquivo " + std::string(NomeLeiaute) + ": " +
                             std::generic_category().message(erro));
  }

  std::FILE *arquivo_;
  std::array<char, size_t{64} * 1024> bloco_{};
  size_t cheio_ = 0;
  size_t posicao_ = 0;
  int devolvido_ = EOF;  // a byte read past a CR, handed out next
};

}  // namespace

std::vector<Achado> VerificaLeiaute() {
  std::vector<Achado> achados;
  try {
    TamanhoLeiaute();
  } catch (const std::overflow_error &) {
    achados.push_back({0,
                       "tem " + std::to_string(std::filesystem::file_size(NomeLeiaute)) +
                           " bytes, acima do limite de 32767: uma carga falha antes de "
                           "enviar qualquer comando",
                       false});
  }

  // Opened by the load run's reader first: its checks (a regular file, never a FIFO) and its
  // words for a missing or unreadable file hold here too.
  LeitorLeiaute(LeitorLeiaute::Uso::Livre).Fecha();
  const Quebras quebras = LeQuebras();
  const bool soLf = quebras.lf && !quebras.cr;
  if (soLf)
    achados.push_back({0,
                       "tem quebras de linha LF mas nenhum CR: é lido como uma só linha e "
                       "enviado como um só comando",
                       true});

  std::map<std::u16string, int> primeira;  // bank code -> the first line that holds it
  int numero = 0;
  Linhas linhas;
  while (auto linha = linhas.Proxima()) {
    ++numero;
    if (linha->tamanho == 0) {
      achados.push_back(
          {numero, "linha em branco: uma carga total a envia como um leiaute vazio", true});
      continue;
    }
    const std::u16string codigo = DeTexto8(linha->codigo);
    if (linha->tamanho < 3)
      achados.push_back({numero,
                         "linha com menos de três caracteres: código de banco \"" + Utf8(codigo) +
                             "\" incompleto",
                         true});
    const auto [onde, nova] = primeira.emplace(codigo, numero);
    if (!nova)
      achados.push_back({numero,
                         "código de banco \"" + Utf8(codigo) +
                             "\" repetido (primeira vez na linha " + std::to_string(onde->second) +
                             "): uma carga total deixa no ECF o leiaute da última, uma carga "
                             "parcial o da linha " +
                             std::to_string(onde->second),
                         true});
    if (linha->tamanho > kMaiorLinha)
      achados.push_back({numero,
                         "linha de " + std::to_string(linha->tamanho) +
                             " caracteres, longa demais para um comando (máximo " +
                             std::to_string(kMaiorLinha) + ")",
                         true});
    if (linha->tabulacao)
      achados.push_back({numero, "tabulação dentro da linha: é enviada ao ECF como está", false});
    if (!soLf && linha->lf)
      achados.push_back(
          {numero, "LF sem CR dentro da linha: não a termina, é enviado ao ECF como parte dela",
           true});
  }
  if (numero == 0) achados.push_back({0, "está vazio: uma carga não envia nada", false});
  return achados;
}
