#include "loading/registro.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "anexa.h"
#include "diario_envio.h"
#include "loading/json_linha.h"
#include "loading/leiaute.h"
#include "loading/sha256.h"
#include "printer_link/texto.h"

using ecf::Utf8;

namespace carga::registro {

namespace {

// The longest LEIAUTE.TXT that a load reads; a longer one fails before it is read.
constexpr uintmax_t kMaiorLeiaute = INT16_MAX;

}  // namespace

nlohmann::json ParaJson(const Resumo &resumo) {
  const carga::Resultado &r = resumo.resultado;
  nlohmann::json comandos = nlohmann::json::array();
  nlohmann::json naoEnviados = nlohmann::json::array();
  for (const auto &c : r.comandos) {
    if (!c.naoEscrito.empty()) {
      naoEnviados.push_back(
          {{"codigo", Utf8(c.codigo)}, {"linha", c.linha}, {"causa", c.naoEscrito}});
      continue;
    }
    comandos.push_back({{"codigo", Utf8(c.codigo)}, {"resultado", c.resultado}});
  }
  nlohmann::json j = {
      {"tipo", resumo.pedido.tipo == carga::Tipo::Total ? "Total" : "Parcial"},
      {"banco", Utf8(resumo.pedido.banco)},
      {"porta", resumo.pedido.porta},
      {"velocidade", resumo.pedido.velocidade},
      // Only the commands whose write was made; the others, with their cause, in nao_enviados.
      {"enviados", r.comandos.size() - static_cast<size_t>(r.naoEscritos)},
      {"previstos", r.previstos},
      {"nao_confirmados", r.naoConfirmados},
      {"mensagem", r.mensagem},
      {"status", r.status},
      {"comandos", std::move(comandos)},
      {"nao_enviados", std::move(naoEnviados)},
      // The library in use, by its absolute path ("" when none could be loaded): a vendor's, or
      // the stand-in shipped with the program.
      {"biblioteca", resumo.biblioteca},
      {"dispositivo", resumo.dispositivo},
  };
  if (!resumo.pedido.rotulo.empty()) j["rotulo"] = resumo.pedido.rotulo;
  if (resumo.forcada) {
    j["forcada"] = true;
    nlohmann::json achados = nlohmann::json::array();
    for (const auto &a : resumo.achados)
      achados.push_back({{"linha", a.linha}, {"texto", a.texto}, {"bloqueia", a.bloqueia}});
    j["achados"] = std::move(achados);
  }
  return j;
}

std::string HoraLocal(std::time_t instante) {
  std::tm local{};
  long desvio = 0;
  if (!TempoLocal(instante, local, desvio)) return "";
  const int absoluto = static_cast<int>(desvio < 0 ? -desvio : desvio) % (100 * 60);
  char texto[64];
  static_cast<void>(std::snprintf(texto, sizeof texto, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                  local.tm_hour, local.tm_min, local.tm_sec, desvio < 0 ? '-' : '+',
                                  absoluto / 60, absoluto % 60));
  return texto;
}

std::string Agora() {
  return HoraLocal(std::time(nullptr));
}

std::string Sha256Leiaute() {
  std::string bytes;
  if (!LeArquivoComum(kNomeLeiaute, kMaiorLeiaute, bytes)) return "";
  return sha256::Hex(bytes);
}

namespace {

// The journal's entry: a refusal is said once per process and goes no further, since the load
// is also in the user's own log.
void EnviaAoDiario(const nlohmann::json &linha, const std::string &texto) {
  static bool avisou = false;
  const std::string causa = diario::EnviaCampos(diario::Campos(linha, texto));
  if (causa.empty() || avisou) return;
  std::cerr << "Diário do sistema não recebeu a carga (ela segue no registro do usuário): " << causa
            << '\n';
  avisou = true;
}

}  // namespace

void AnexaOuAvisa(const Resumo &resumo, const std::string &origem) {
  static bool avisou = false;  // one report per process: the next loads would say the same
  try {
    Anexa(resumo, origem);
  } catch (const std::exception &falha) {
    if (!avisou) std::cerr << "Registro de cargas não gravado: " << falha.what() << '\n';
    avisou = true;
  }
}

void Anexa(const Resumo &resumo, const std::string &origem) {
  nlohmann::json linha = ParaJson(resumo);
  const std::string agora = Agora();
  linha["inicio"] = resumo.inicio.empty() ? agora : resumo.inicio;
  linha["fim"] = resumo.fim.empty() ? agora : resumo.fim;
  linha["origem"] = origem;
  linha["versao"] = LEIAUTE_VERSAO;
  linha["maquina"] = NomeMaquina();
  std::error_code erro;
  const auto pasta = std::filesystem::current_path(erro).u8string();
  linha["pasta"] = std::string(pasta.begin(), pasta.end());
  linha["sha256"] = resumo.sha256;
  // A failure's text may carry bytes of the system's own locale: never let it stop the line.
  const std::string texto = JsonEmLinha(linha);
  EnviaAoDiario(linha, texto);
  AnexaLinha(CaminhoRegistro(), texto + '\n');
}

bool ProfundidadeAte(std::string_view texto, int limite) {
  int nivel = 0;
  bool emTexto = false;
  for (size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (emTexto) {
      if (c == '\\')
        ++i;  // the escaped character, a quote included
      else if (c == '"')
        emTexto = false;
    } else if (c == '"') {
      emTexto = true;
    } else if (c == '{' || c == '[') {
      if (++nivel > limite) return false;
    } else if (c == '}' || c == ']') {
      --nivel;
    }
  }
  return true;
}

bool EhCarga(const nlohmann::json &j) {
  if (!j.is_object()) return false;
  const auto texto = [&](const char *chave, bool exigido) {
    const auto it = j.find(chave);
    return it == j.end() ? !exigido : it->is_string();
  };
  const auto inteiro = [&](const char *chave, bool exigido) {
    const auto it = j.find(chave);
    return it == j.end() ? !exigido : it->is_number_integer();
  };
  const auto tipo = j.find("tipo");
  if (tipo == j.end() || !tipo->is_string() || (*tipo != "Total" && *tipo != "Parcial"))
    return false;
  for (const char *chave : {"inicio", "mensagem"})
    if (!texto(chave, true)) return false;
  for (const char *chave : {"status", "enviados", "nao_confirmados"})
    if (!inteiro(chave, true)) return false;
  for (const char *chave : {"banco", "fim", "dispositivo", "pasta", "sha256", "origem"})
    if (!texto(chave, false)) return false;
  for (const char *chave : {"porta", "velocidade", "previstos"})
    if (!inteiro(chave, false)) return false;
  return true;
}

namespace {

// The log's lines met from its end, each judged as --historico judges it.
class LinhasDoFim {
 public:
  LinhasDoFim(Ultimas &u, size_t n) : u_(u), n_(n) {}
  bool Cheio() const { return u_.linhas.size() >= n_; }

  // The bytes [inicio, fim) that come before those already taken, within one line.
  void Antes(const char *inicio, const char *fim) {
    const auto tamanho = static_cast<size_t>(fim - inicio);
    if (longa_ || tamanho_ + tamanho > kMaiorLinha) {
      longa_ = true;  // too long for any load's: its bytes are dropped as they come
      pedacos_.clear();
      return;
    }
    pedacos_.emplace_back(inicio, tamanho);
    tamanho_ += tamanho;
  }

  // The line being gathered is whole: its start was found.
  void Termina() {
    std::string linha;
    linha.reserve(tamanho_);
    std::for_each(pedacos_.rbegin(), pedacos_.rend(), [&](const std::string &p) { linha += p; });
    const bool longa = longa_;
    pedacos_.clear();
    tamanho_ = 0;
    longa_ = false;
    const auto inicio = linha.find_first_not_of(" \t\r");
    if (!longa && inicio == std::string::npos) return;  // a blank line is no line at all
    // The depth is counted before parsing: nlohmann's parser would build the whole nest.
    bool boa = !longa && linha[inicio] == '{' && ProfundidadeAte(linha, kMaiorProfundidade);
    if (boa) {
      const auto j = nlohmann::json::parse(linha, nullptr, false);
      boa = !j.is_discarded() && EhCarga(j);
    }
    if (boa)
      u_.linhas.push_front(std::move(linha));
    else
      ++u_.ruins;
  }

 private:
  Ultimas &u_;
  size_t n_;
  std::vector<std::string> pedacos_;  // the line's pieces, its last first
  size_t tamanho_ = 0;
  bool longa_ = false;
};

}  // namespace

Ultimas UltimasLinhas(const std::filesystem::path &caminho, size_t n) {
  Ultimas u;
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> f(AbreParaLer(caminho), &std::fclose);
  if (!f) return u;
  u.existe = true;
  LinhasDoFim linhas(u, n);
  std::vector<char> bloco(size_t{1} << 16);
  uintmax_t posicao = TamanhoAberto(f.get(), caminho);
  uintmax_t lidos = 0;
  while (posicao > 0 && !linhas.Cheio()) {
    if (lidos >= kMaisLido) {
      u.cortado = true;
      return u;
    }
    const size_t tamanho = static_cast<size_t>(std::min<uintmax_t>(bloco.size(), posicao));
    posicao -= tamanho;
    lidos += tamanho;
    LeEm(f.get(), caminho, posicao, bloco.data(), tamanho);
    const char *fim = bloco.data() + tamanho;
    while (!linhas.Cheio()) {
      const std::string_view antes(bloco.data(), static_cast<size_t>(fim - bloco.data()));
      const size_t onde = antes.rfind('\n');
      const char *quebra = onde == std::string_view::npos ? nullptr : bloco.data() + onde;
      linhas.Antes(quebra != nullptr ? quebra + 1 : bloco.data(), fim);
      if (quebra == nullptr) break;
      linhas.Termina();
      fim = quebra;
    }
  }
  if (posicao == 0 && !linhas.Cheio()) linhas.Termina();  // the file's first line
  return u;
}

namespace {

// The fields of a time in the log's form: "2026-12-13T18:02:11-03:00" or "...:11Z", exactly.
struct Tempo {
  int ano, mes, dia, hora, minuto, segundo;
  int desvioMinutos;  // east of UTC
  bool utc;           // written with "Z"
};

std::optional<Tempo> LeTempo(const std::string &t) {
  const auto digitos = [&](size_t de, size_t n, int &valor) {
    valor = 0;
    for (size_t i = de; i < de + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      valor = valor * 10 + (t[i] - '0');
    }
    return true;
  };
  if (t.size() != 20 && t.size() != 25) return std::nullopt;
  Tempo r{};
  if (!digitos(0, 4, r.ano) || t[4] != '-' || !digitos(5, 2, r.mes) || t[7] != '-' ||
      !digitos(8, 2, r.dia) || t[10] != 'T' || !digitos(11, 2, r.hora) || t[13] != ':' ||
      !digitos(14, 2, r.minuto) || t[16] != ':' || !digitos(17, 2, r.segundo))
    return std::nullopt;
  r.utc = t.size() == 20;
  if (r.utc && t[19] != 'Z') return std::nullopt;
  if (!r.utc) {
    int h = 0, m = 0;
    if ((t[19] != '+' && t[19] != '-') || !digitos(20, 2, h) || t[22] != ':' ||
        !digitos(23, 2, m) || h > 23 || m > 59)
      return std::nullopt;
    r.desvioMinutos = (t[19] == '-' ? -1 : 1) * (h * 60 + m);
  }
  using namespace std::chrono;
  const year_month_day data{year{r.ano}, month{static_cast<unsigned>(r.mes)},
                            day{static_cast<unsigned>(r.dia)}};
  if (!data.ok() || r.hora > 23 || r.minuto > 59 || r.segundo > 59) return std::nullopt;
  return r;
}

int64_t SegundosUtc(const Tempo &t) {
  using namespace std::chrono;
  const sys_seconds local = sys_days{year{t.ano} / month{static_cast<unsigned>(t.mes)} /
                                     day{static_cast<unsigned>(t.dia)}} +
                            hours{t.hora} + minutes{t.minuto} + seconds{t.segundo};
  return local.time_since_epoch().count() - int64_t{t.desvioMinutos} * 60;
}

}  // namespace

std::optional<int64_t> Instante(const std::string &inicio) {
  const auto t = LeTempo(inicio);
  if (!t) return std::nullopt;
  return SegundosUtc(*t);
}

std::string DataHora(const std::string &inicio) {
  const auto t = LeTempo(inicio);
  // Shown as stored, and marked: a person must not take it for a time that was read.
  if (!t) return inicio + "?";
  if (t->utc) {
    const std::string local = HoraLocal(static_cast<std::time_t>(SegundosUtc(*t)));
    return local.size() >= 19 ? local.substr(0, 10) + " " + local.substr(11, 8) : inicio + "?";
  }
  return inicio.substr(0, 10) + " " + inicio.substr(11, 8);
}

}  // namespace carga::registro
