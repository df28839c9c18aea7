#include "command_line/historico.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <exception>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "command_line/visivel.h"
#include "loading/registro.h"

namespace linha_comando {

namespace {

// Characters on the screen: UTF-8 continuation bytes take no column of their own.
size_t Largura(std::string_view texto) {
  return static_cast<size_t>(std::count_if(texto.begin(), texto.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// `texto` in at most `maximo` characters: what does not fit becomes "…", at the start for a
// path (whose end names the device or the folder), at the end for any other text.
std::string Corta(const std::string &texto, size_t maximo, bool caminho) {
  const size_t largura = Largura(texto);
  if (largura <= maximo) return texto;
  const size_t fica = maximo - 1;  // characters kept besides the "…"
  // The byte where character `k` starts.
  const auto byteDo = [&](size_t k) {
    size_t i = 0;
    for (size_t visto = 0; i < texto.size(); ++i) {
      if ((static_cast<unsigned char>(texto[i]) & 0xC0) == 0x80) continue;
      if (visto++ == k) break;
    }
    return i;
  };
  if (caminho) return "…" + texto.substr(byteDo(largura - fica));
  return texto.substr(0, byteDo(fica)) + "…";
}

struct Coluna {
  const char *titulo;
  size_t minimo;  // the width that the heading of the usual rows takes
  size_t maximo;  // wider entries are cut, with "…"
  bool direita;   // numbers align right
  bool caminho;   // cut at the start
};

// The last column is never padded, so that no line ends in blanks.
const Coluna kColunas[] = {
    {"Data e hora", 19, 26, false, false}, {"Dispositivo", 14, 24, false, true},
    {"Pasta", 12, 28, false, true},        {"Carga", 12, 16, false, false},
    {"Enviados", 8, 15, true, false},      {"Não conf.", 9, 9, true, false},
    {"Status", 6, 6, true, false},         {"SHA-256", 8, 8, false, false},
    {"Mensagem", 0, 200, false, false},
};
constexpr size_t kNumColunas = std::size(kColunas);
using Linha = std::array<std::string, kNumColunas>;

// A text field that may be missing or null.
std::string Texto(const nlohmann::json &j, const char *chave) {
  const auto it = j.find(chave);
  if (it == j.end() || !it->is_string()) return "";
  return it->get<std::string>();
}

std::string Numero(const nlohmann::json &j, const char *chave) {
  const auto it = j.find(chave);
  if (it == j.end() || !it->is_number_integer()) return "";
  return it->is_number_unsigned() ? std::to_string(it->get<unsigned long long>())
                                  : std::to_string(it->get<long long>());
}

// The load's line parsed, or nothing when it is not one (the test of carga::registro::EhCarga).
std::optional<nlohmann::json> Carga(const std::string &texto) {
  if (!carga::registro::ProfundidadeAte(texto, carga::registro::kMaiorProfundidade))
    return std::nullopt;
  auto j = nlohmann::json::parse(texto, nullptr, false);
  if (j.is_discarded() || !carga::registro::EhCarga(j)) return std::nullopt;
  return j;
}

Linha Campos(const nlohmann::json &j) {
  const std::string tipo = Texto(j, "tipo");
  std::string carga = tipo;
  if (tipo == "Parcial") carga += " " + Texto(j, "banco");
  const std::string dispositivo = Texto(j, "dispositivo");
  const std::string pasta = Texto(j, "pasta");
  const std::string sha256 = Texto(j, "sha256");
  std::string enviados = Numero(j, "enviados");
  // A load stopped part-way says of how many: "16 de 40". One that sent nothing (refused, the
  // port not opened, the bank not in the file) or everything shows the number alone, as lines
  // older than the total do.
  const auto previstos = j.find("previstos");
  if (previstos != j.end() && previstos->is_number_integer() && j["enviados"] > 0 &&
      j["enviados"] < *previstos)
    enviados += " de " + Numero(j, "previstos");
  return {Visivel(carga::registro::DataHora(Texto(j, "inicio"))),
          dispositivo.empty() ? "-" : Visivel(dispositivo),
          pasta.empty() ? "-" : Visivel(pasta),
          Visivel(carga),
          enviados,
          Numero(j, "nao_confirmados"),
          Numero(j, "status"),
          sha256.empty() ? "-" : Visivel(sha256.substr(0, 8)),
          Visivel(Texto(j, "mensagem"))};
}

}  // namespace

void OrdenaPorInicio(std::deque<std::string> &linhas) {
  // A line whose start cannot be read keeps its place after the one before it in the file.
  std::vector<std::pair<int64_t, size_t>> chaves;
  int64_t anterior = INT64_MIN;
  for (size_t i = 0; i < linhas.size(); ++i) {
    std::optional<int64_t> instante;
    if (const auto j = Carga(linhas[i])) instante = carga::registro::Instante(Texto(*j, "inicio"));
    anterior = instante.value_or(anterior);
    chaves.emplace_back(anterior, i);
  }
  std::stable_sort(chaves.begin(), chaves.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  std::deque<std::string> ordenadas;
  for (const auto &c : chaves) ordenadas.push_back(std::move(linhas[c.second]));
  linhas = std::move(ordenadas);
}

std::string TabelaHistorico(const std::deque<std::string> &linhas, size_t &ruins) {
  std::vector<Linha> tabela;
  Linha cabecalho;
  for (size_t c = 0; c < kNumColunas; ++c) cabecalho[c] = kColunas[c].titulo;
  tabela.push_back(cabecalho);
  for (const auto &texto : linhas) {
    const auto j = Carga(texto);
    if (!j) {
      ++ruins;
      continue;
    }
    Linha l = Campos(*j);
    for (size_t c = 0; c < kNumColunas; ++c)
      l[c] = Corta(l[c], kColunas[c].maximo, kColunas[c].caminho);
    tabela.push_back(std::move(l));
  }
  std::array<size_t, kNumColunas> largura{};
  for (size_t c = 0; c < kNumColunas; ++c) {
    largura[c] = kColunas[c].minimo;
    for (const auto &l : tabela) largura[c] = std::max(largura[c], Largura(l[c]));
  }
  std::string r;
  for (const auto &l : tabela) {
    for (size_t c = 0; c < kNumColunas; ++c) {
      const size_t falta = largura[c] - Largura(l[c]);
      if (c > 0) r += "  ";
      if (c + 1 == kNumColunas) {
        r += l[c];
        break;
      }
      if (kColunas[c].direita) r.append(falta, ' ');
      r += l[c];
      if (!kColunas[c].direita) r.append(falta, ' ');
    }
    r += '\n';
  }
  return r;
}

int ExecutaHistorico(const std::filesystem::path &caminho, size_t n, bool json, std::ostream &saida,
                     std::ostream &erros) {
  carga::registro::Ultimas ultimas;
  try {
    ultimas = carga::registro::UltimasLinhas(caminho, n);
  } catch (const std::exception &falha) {
    erros << "leiaute-cheque: não foi possível ler o registro de cargas: " << Visivel(falha.what())
          << '\n';
    return 1;
  }
  size_t ruins = ultimas.ruins;
  OrdenaPorInicio(ultimas.linhas);
  if (ultimas.linhas.empty()) {
    // With --json standard output carries JSON lines only.
    (json ? erros : saida) << "nenhuma carga registrada em " << Visivel(caminho.string()) << '\n';
  } else if (json) {
    for (const auto &l : ultimas.linhas) saida << l << '\n';
  } else {
    saida << TabelaHistorico(ultimas.linhas, ruins);
  }
  if (ruins > 0)
    erros << "leiaute-cheque: " << ruins
          << (ruins == 1 ? " linha ilegível do registro de cargas ignorada ("
                         : " linhas ilegíveis do registro de cargas ignoradas (")
          << Visivel(caminho.string()) << ")\n";
  return 0;
}

}  // namespace linha_comando
