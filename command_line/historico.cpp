#include "command_line/historico.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <exception>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "command_line/visivel.h"
#include "loading/diario.h"
#include "loading/json_linha.h"
#include "loading/registro.h"
#include "sistema.h"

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
  size_t minimo;    // the width that the heading of the usual rows takes
  size_t maximo;    // wider entries are cut, with "…"
  bool direita;     // numbers align right
  bool caminho;     // cut at the start
  size_t estreita;  // the width it is narrowed to in a narrow terminal (0: never narrowed)
};

// The last column is never padded, so that no line ends in blanks.
const Coluna kColunas[] = {
    {"Data e hora", 19, 26, false, false, 0}, {"Usuário", 7, 16, false, false, 8},
    {"Dispositivo", 14, 24, false, true, 12}, {"Pasta", 12, 28, false, true, 12},
    {"Carga", 12, 16, false, false, 12},      {"Enviados", 8, 15, true, false, 0},
    {"Não conf.", 9, 9, true, false, 0},      {"Status", 6, 6, true, false, 0},
    {"SHA-256", 8, 8, false, false, 0},       {"Mensagem", 0, 200, false, false, 0},
};
enum Col : size_t {
  kData,
  kUsuario,
  kDispositivo,
  kPasta,
  kCarga,
  kEnviados,
  kNaoConf,
  kStatus,
  kSha,
  kMensagem
};

// How a table too wide for its terminal is fitted, step by step until it fits: the narrowed
// columns first, then the least needed dropped; the message, the one that says what happened,
// is cut last.
constexpr Col kCortaPrimeiro[] = {kPasta, kDispositivo, kUsuario, kCarga};
constexpr Col kTiraPrimeiro[] = {kSha, kPasta, kDispositivo, kNaoConf, kUsuario};
// Columns are left out until the message has this much room; it keeps at least kMensagemMinima
// of a terminal too narrow for that.
constexpr size_t kMensagemConfortavel = 24;
constexpr size_t kMensagemMinima = 12;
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
  const std::string usuario = Texto(j, "usuario");
  return {Visivel(carga::registro::DataHora(Texto(j, "inicio"))),
          usuario.empty() ? "?" : Visivel(usuario),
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

namespace {

using Larguras = std::array<size_t, kNumColunas>;

Larguras Mede(const std::vector<Linha> &tabela) {
  Larguras largura{};
  for (size_t c = 0; c < kNumColunas; ++c) {
    largura[c] = kColunas[c].minimo;
    for (const auto &l : tabela) largura[c] = std::max(largura[c], Largura(l[c]));
  }
  return largura;
}

size_t Total(const Larguras &largura, const std::array<bool, kNumColunas> &mostra) {
  size_t total = 0;
  bool primeira = true;
  for (size_t c = 0; c < kNumColunas; ++c) {
    if (!mostra[c]) continue;
    total += largura[c] + (primeira ? 0 : 2);
    primeira = false;
  }
  return total;
}

// Narrows and drops columns until the table fits `maximo` columns, then cuts the message to what
// is left (never below kMensagemMinima).
void Ajusta(std::vector<Linha> &tabela, size_t maximo, std::array<bool, kNumColunas> &mostra) {
  Larguras largura = Mede(tabela);
  const auto corta = [&](size_t c, size_t ate) {
    for (size_t i = 1; i < tabela.size(); ++i)  // the heading stays whole
      tabela[i][c] = Corta(tabela[i][c], ate, kColunas[c].caminho);
    largura = Mede(tabela);
  };
  for (const Col c : kCortaPrimeiro) {
    if (Total(largura, mostra) <= maximo) return;
    corta(c, std::max(kColunas[c].estreita, Largura(kColunas[c].titulo)));
  }
  for (const Col c : kTiraPrimeiro) {
    if (Total(largura, mostra) - largura[kMensagem] + kMensagemConfortavel <= maximo) break;
    mostra[c] = false;
  }
  const size_t resto = Total(largura, mostra) - largura[kMensagem];
  if (resto + largura[kMensagem] > maximo)
    corta(kMensagem, std::max(kMensagemMinima, maximo > resto ? maximo - resto : 0));
}

}  // namespace

std::string TabelaHistorico(const std::deque<std::string> &linhas, size_t &ruins, size_t largura) {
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
  std::array<bool, kNumColunas> mostra{};
  mostra.fill(true);
  if (largura > 0) Ajusta(tabela, largura, mostra);
  const Larguras medida = Mede(tabela);
  std::string r;
  for (const auto &l : tabela) {
    bool primeira = true;
    for (size_t c = 0; c < kNumColunas; ++c) {
      if (!mostra[c]) continue;
      const size_t falta = medida[c] - Largura(l[c]);
      if (!primeira) r += "  ";
      primeira = false;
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

namespace {

// One load's line with who ran it and where it was read, the trusted values replacing whatever
// the line itself claims; nullopt when it is no load's.
std::optional<std::string> ComQuem(const std::string &linha, const char *fonte,
                                   std::optional<uint32_t> uid, const std::string &usuario) {
  auto j = Carga(linha);
  if (!j) return std::nullopt;
  (*j)["usuario"] = usuario;
  (*j)["uid"] = uid ? nlohmann::json(*uid) : nlohmann::json(nullptr);
  (*j)["fonte"] = fonte;
  return carga::JsonEmLinha(*j);
}

// The last loads of a log file as --historico shows them; a failure to read it is said on
// `erros` and thrown again when `exigido` (the user's own log).
void LeArquivo(const std::filesystem::path &caminho, size_t n, const char *fonte,
               const sistema::Usuario &quem, const std::set<std::string> &jaVistas,
               std::deque<std::string> &saida, size_t &ruins, std::ostream &erros, bool exigido) {
  carga::registro::Ultimas u;
  try {
    u = carga::registro::UltimasLinhas(caminho, n);
  } catch (const std::exception &falha) {
    if (exigido) throw;
    erros << "leiaute-cheque: não foi possível ler " << Visivel(falha.what()) << '\n';
    return;
  }
  ruins += u.ruins;
  if (u.cortado)
    erros << "leiaute-cheque: " << Visivel(caminho.string())
          << " é grande demais: lidas só as cargas dos seus últimos "
          << (carga::registro::kMaisLido >> 20) << " MiB\n";
  for (const auto &l : u.linhas) {
    if (jaVistas.count(l) > 0) continue;  // the journal's entry of the same load says who
    if (auto marcada = ComQuem(l, fonte, quem.uid, quem.nome)) saida.push_back(std::move(*marcada));
  }
}

// The journal's last loads, each under the user the journal recorded; `linhas` gets the lines
// as the entries carry them, to tell the same loads in the user's own log.
void LeDiario(size_t n, std::deque<std::string> &saida, std::set<std::string> &linhas,
              size_t &ruins, std::ostream &erros) {
  const carga::diario::Leitura d = carga::diario::Ultimas(n);
  using Estado = carga::diario::Leitura::Estado;
  if (d.estado == Estado::SemDiario) {
    if (carga::diario::Suportado())
      erros << "leiaute-cheque: esta máquina não tem diário do sistema (systemd-journald): só o "
               "registro do usuário é mostrado\n";
    return;
  }
  if (d.estado == Estado::Falhou) {
    erros << "leiaute-cheque: o diário do sistema não pôde ser lido (" << Visivel(d.causa)
          << "): só o registro do usuário é mostrado\n";
    return;
  }
  if (d.soDoUsuario)
    erros << "leiaute-cheque: o diário do sistema mostra a este usuário só as suas próprias "
             "cargas; as de todos, a root e aos membros dos grupos adm e systemd-journal\n";
  ruins += d.ruins;
  for (const auto &e : d.entradas) {
    linhas.insert(e.linha);
    if (auto marcada = ComQuem(e.linha, "diario", e.uid, sistema::NomeDoUsuario(e.uid)))
      saida.push_back(std::move(*marcada));
  }
}

}  // namespace

FontesHistorico FontesDoSistema() {
  return {carga::registro::CaminhoRegistro(), carga::registro::CaminhoRegistroAnterior(),
          carga::diario::Suportado()};
}

int ExecutaHistorico(const std::filesystem::path &caminho, size_t n, bool json, std::ostream &saida,
                     std::ostream &erros) {
  return ExecutaHistorico(FontesHistorico{caminho, {}, false}, n, json, saida, erros);
}

int ExecutaHistorico(const FontesHistorico &fontes, size_t n, bool json, std::ostream &saida,
                     std::ostream &erros, size_t largura) {
  std::deque<std::string> linhas;
  std::set<std::string> doDiario;
  size_t ruins = 0;
  if (fontes.diario) LeDiario(n, linhas, doDiario, ruins, erros);
  try {
    LeArquivo(fontes.usuario, n, "usuario", sistema::UsuarioAtual(), doDiario, linhas, ruins, erros,
              true);
  } catch (const std::exception &falha) {
    erros << "leiaute-cheque: não foi possível ler o registro de cargas: " << Visivel(falha.what())
          << '\n';
    return 1;
  }
  if (!fontes.anterior.empty())
    LeArquivo(fontes.anterior, n, "anterior", {}, doDiario, linhas, ruins, erros, false);
  OrdenaPorInicio(linhas);
  while (linhas.size() > n) linhas.pop_front();
  if (linhas.empty()) {
    // With --json standard output carries JSON lines only.
    (json ? erros : saida) << "nenhuma carga registrada em " << Visivel(fontes.usuario.string())
                           << (fontes.diario ? " nem no diário do sistema" : "") << '\n';
  } else if (json) {
    for (const auto &l : linhas) saida << l << '\n';
  } else {
    saida << TabelaHistorico(linhas, ruins, largura);
  }
  if (ruins > 0)
    erros << "leiaute-cheque: " << ruins
          << (ruins == 1 ? " linha ilegível do registro de cargas ignorada ("
                         : " linhas ilegíveis do registro de cargas ignoradas (")
          << Visivel(fontes.usuario.string()) << (fontes.diario ? " e diário do sistema" : "")
          << ")\n";
  return 0;
}

}  // namespace linha_comando
