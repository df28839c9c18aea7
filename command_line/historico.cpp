#include "command_line/historico.h"

#include <algorithm>
#include <array>
#include <exception>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "command_line/visivel.h"
#include "loading/registro.h"

namespace {

// A field of a log line with a type that no load writes there.
struct CampoRuim {};

// Characters on the screen: UTF-8 continuation bytes take no column of their own.
size_t Largura(std::string_view texto) {
  return static_cast<size_t>(std::count_if(texto.begin(), texto.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

struct Coluna {
  const char *titulo;
  bool direita;   // numbers align right
  size_t minimo;  // the width that the heading of the usual rows takes
};

// "Data e hora  Dispositivo  Carga  Enviados  Não conf.  Status  Mensagem"; the last column
// is never padded, so that no line ends in blanks.
const Coluna kColunas[] = {
    {"Data e hora", false, 19}, {"Dispositivo", false, 14}, {"Carga", false, 12},
    {"Enviados", true, 8},      {"Não conf.", true, 9},     {"Status", true, 6},
    {"Mensagem", false, 0},
};
constexpr size_t kNumColunas = std::size(kColunas);
using Linha = std::array<std::string, kNumColunas>;

// A text field that may be missing; any other type is a bad line.
std::string Texto(const nlohmann::json &j, const char *chave) {
  const auto it = j.find(chave);
  if (it == j.end() || it->is_null()) return "";
  if (!it->is_string()) throw CampoRuim{};
  return it->get<std::string>();
}

std::string Numero(const nlohmann::json &j, const char *chave) {
  const auto it = j.find(chave);
  if (it == j.end() || it->is_null()) return "";
  if (!it->is_number_integer()) throw CampoRuim{};
  return std::to_string(it->get<long long>());
}

Linha Campos(const nlohmann::json &j) {
  const std::string tipo = Texto(j, "tipo");
  const std::string banco = Texto(j, "banco");
  std::string carga = tipo;
  if (tipo == "Parcial") carga += " " + banco;
  const std::string dispositivo = Texto(j, "dispositivo");
  return {Visivel(registro::DataHora(Texto(j, "inicio"))),
          dispositivo.empty() ? "-" : Visivel(dispositivo),
          Visivel(carga),
          Numero(j, "enviados"),
          Numero(j, "nao_confirmados"),
          Numero(j, "status"),
          Visivel(Texto(j, "mensagem"))};
}

}  // namespace

std::string TabelaHistorico(const std::deque<std::string> &linhas, size_t &ruins) {
  std::vector<Linha> tabela;
  Linha cabecalho;
  for (size_t c = 0; c < kNumColunas; ++c) cabecalho[c] = kColunas[c].titulo;
  tabela.push_back(cabecalho);
  for (const auto &texto : linhas) {
    try {
      const auto j = nlohmann::json::parse(texto);
      if (!j.is_object()) throw CampoRuim{};
      tabela.push_back(Campos(j));
    } catch (const nlohmann::json::exception &) {
      ++ruins;
    } catch (const CampoRuim &) {
      ++ruins;
    }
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
  registro::Ultimas ultimas;
  try {
    ultimas = registro::UltimasLinhas(caminho, n);
  } catch (const std::exception &falha) {
    erros << "leiaute-cheque: não foi possível ler o registro de cargas: " << Visivel(falha.what())
          << '\n';
    return 1;
  }
  size_t ruins = ultimas.ruins;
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
