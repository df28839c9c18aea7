#include "loading/verificacao.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "printer_link/texto.h"

using ecf::DeUtf8;
using ecf::Utf8;

namespace carga {

namespace {

// "*38|" and the line must fit the 16-bit length that the exchange hands to the library.
constexpr size_t kMaiorLinha = INT16_MAX - 4;

constexpr size_t kTipos = std::size(kAchados);

// The kinds of finding in the table's order: each entry's index is its kind's number.
constexpr bool NaOrdem() {
  for (size_t i = 0; i < kTipos; ++i)
    if (static_cast<size_t>(kAchados[i].tipo) != i) return false;
  return true;
}
static_assert(NaOrdem(), "kAchados lists the kinds in the order of TipoAchado");

// The findings of a file; those of a line's kind are capped on their own, each.
class Lista {
 public:
  void Arquivo(TipoAchado tipo, std::string texto) { Linha(tipo, 0, std::move(texto)); }
  void Linha(TipoAchado tipo, int linha, std::string texto) {
    const size_t t = static_cast<size_t>(tipo);
    if (++contagem_[t] <= kAchadosPorTipo)
      achados_.push_back({linha, std::move(texto), kAchados[t].bloqueia, tipo});
  }
  std::vector<Achado> Fim() && {
    for (size_t t = 0; t < kTipos; ++t)
      if (contagem_[t] > kAchadosPorTipo)
        achados_.push_back({0,
                            "e mais " + std::to_string(contagem_[t] - kAchadosPorTipo) + " " +
                                kAchados[t].resto + " (só os " + std::to_string(kAchadosPorTipo) +
                                " primeiros de cada tipo são listados)",
                            kAchados[t].bloqueia, kAchados[t].tipo});
    return std::move(achados_);
  }

 private:
  std::vector<Achado> achados_;
  std::array<int, kTipos> contagem_{};
};

// A byte that a terminal or the printer takes as a control: C0 (but NUL, which has its own
// finding), DEL, and the five bytes that the 8-bit code page leaves undefined (C1 controls).
bool ByteDeControle(unsigned char c) {
  return (c != 0 && c < 0x20) || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 ||
         c == 0x9D;
}

// Valid UTF-8 holding at least one sequence of two bytes or more: text saved as UTF-8, whose
// accented letters would reach the printer as two 8-bit characters each. The round trip through
// the one UTF-8 decoder keeps exactly the valid text (anything else became U+FFFD).
bool Utf8ComAcentos(std::string_view b) {
  const bool multi = std::any_of(b.begin(), b.end(), [](char c) { return (c & 0x80) != 0; });
  return multi && Utf8(DeUtf8(b)) == b;
}

}  // namespace

namespace {

// The findings of the file as a whole; true when it holds LF but no CR (then a lone LF is no
// finding of a line: the whole file is one).
bool AchadosDoArquivo(const std::string &bytes, Lista &lista) {
  const bool bom = bytes.starts_with(kMarcaBom);
  if (bom)
    lista.Arquivo(
        TipoAchado::Bom,
        "começa com a marca BOM do UTF-8 (bytes EF BB BF), que um editor grava ao salvar como "
        "\"UTF-8 com BOM\": a carga não a envia, mas o arquivo foi salvo em UTF-8; salve-o sem "
        "BOM, como ANSI/Windows-1252");
  if (Utf8ComAcentos(std::string_view(bytes).substr(bom ? kMarcaBom.size() : 0)))
    lista.Arquivo(
        TipoAchado::Utf8,
        "está em UTF-8, com letras acentuadas de dois bytes: o ECF recebe 2 bytes por letra "
        "acentuada; salve o arquivo como ANSI/Windows-1252");
  const bool cr = bytes.find('\r') != std::string::npos;
  const bool soLf = !cr && bytes.find('\n') != std::string::npos;
  if (soLf)
    lista.Arquivo(
        TipoAchado::SoLf,
        "tem quebras de linha LF mas nenhum CR: é lido como uma só linha e enviado como um só "
        "comando; salve o arquivo com quebras de linha CR LF");
  return soLf;
}

// The findings of a line that is not blank. `primeira` maps each bank code to the first line
// that holds it.
void AchadosDaLinha(const LinhaLeiaute &linha, bool soLf, std::map<std::u16string, int> &primeira,
                    Lista &lista) {
  const int numero = linha.numero;
  const std::string &b = linha.bytes;
  const std::string codigo = Utf8(linha.Codigo);
  if (b.size() < 3)
    lista.Linha(
        TipoAchado::Curta, numero,
        "linha com menos de três caracteres: código de banco \"" + codigo + "\" incompleto");
  const auto [onde, nova] = primeira.emplace(linha.Codigo, numero);
  if (!nova)
    lista.Linha(TipoAchado::Repetida, numero,
                "código de banco \"" + codigo + "\" repetido (primeira vez na linha " +
                    std::to_string(onde->second) +
                    "): uma carga total deixa no ECF o leiaute da última, uma carga parcial o "
                    "da linha " +
                    std::to_string(onde->second));
  if (b.size() > kMaiorLinha)
    lista.Linha(TipoAchado::Longa, numero,
                "linha de " + std::to_string(b.size()) +
                    " caracteres, longa demais para um comando (máximo " +
                    std::to_string(kMaiorLinha) + ")");
  const std::string_view noCodigo = std::string_view(b).substr(0, 3);
  if (std::any_of(noCodigo.begin(), noCodigo.end(),
                  [](char c) { return ByteDeControle(static_cast<unsigned char>(c)); }))
    lista.Linha(TipoAchado::Controle, numero,
                "caractere de controle (uma tabulação, por exemplo) antes do código de banco ou "
                "dentro dele: o ECF guardaria o leiaute sob o código \"" +
                    codigo + "\", que ninguém digita; apague o caractere");
  if (b.find('\0') != std::string::npos)
    lista.Linha(TipoAchado::Nulo, numero,
                "byte nulo (0) na linha: uma biblioteca que lê o comando como texto o cortaria "
                "ali; apague-o");
  if (b.find('\t', 3) != std::string::npos)
    lista.Linha(TipoAchado::Tabulacao, numero,
                "tabulação dentro da linha: é enviada ao ECF como está");
  if (!soLf && b.find('\n') != std::string::npos)
    lista.Linha(TipoAchado::LfSolto, numero,
                "LF sem CR dentro da linha: não a termina, é enviado ao ECF como parte dela");
}

}  // namespace

std::vector<Achado> Verifica(const ArquivoLeiaute &arquivo) {
  Lista lista;
  const bool soLf = AchadosDoArquivo(arquivo.Bytes(), lista);
  std::map<std::u16string, int> primeira;
  for (const LinhaLeiaute &linha : arquivo.Linhas()) {
    if (linha.bytes.empty())
      lista.Linha(TipoAchado::Branca, linha.numero,
                  "linha em branco: uma carga total a envia como um leiaute vazio");
    else
      AchadosDaLinha(linha, soLf, primeira, lista);
  }
  if (arquivo.Linhas().empty())
    lista.Arquivo(TipoAchado::Vazio, "está vazio: uma carga não envia nada");
  return std::move(lista).Fim();
}

Verificacao VerificaLeiaute() {
  Verificacao v;
  try {
    v.arquivo = ArquivoLeiaute::Le();
  } catch (const std::overflow_error &) {
    std::error_code erro;
    const std::uintmax_t tamanho = std::filesystem::file_size(kNomeLeiaute, erro);
    v.achados.push_back({0,
                         "tem " + (erro ? std::string("mais de 32767") : std::to_string(tamanho)) +
                             " bytes, acima do limite de 32767: uma carga falha antes de "
                             "enviar qualquer comando",
                         Descricao(TipoAchado::Tamanho).bloqueia, TipoAchado::Tamanho});
    return v;
  }
  v.achados = Verifica(*v.arquivo);
  return v;
}

const DescricaoAchado &Descricao(TipoAchado tipo) {
  return kAchados[static_cast<size_t>(tipo)];
}

std::vector<Achado> Bloqueios(const std::vector<Achado> &achados) {
  std::vector<Achado> r;
  for (const auto &a : achados)
    if (a.bloqueia) r.push_back(a);
  return r;
}

}  // namespace carga
