#include "loading/registro.h"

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
#include "loading/json_linha.h"
#include "loading/leiaute.h"
#include "loading/sha256.h"
#include "printer_link/ligacao.h"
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

void DizLigacao(Resumo &resumo) {
  resumo.biblioteca = ecf::CaminhoBiblioteca();
  const auto abertura = ecf::UltimaAbertura();
  resumo.dispositivo = abertura ? abertura->dispositivo : "";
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

// The machine-wide log takes the line when the package made it; its absence is no fault, and a
// failure to write it (a user outside the serial-port group) is said once and goes no further.
void AnexaMaquina(const std::string &texto) {
  static bool avisou = false;
  std::error_code erro;
  const auto caminho = CaminhoRegistroMaquina();
  if (caminho.empty() || !std::filesystem::exists(caminho, erro)) return;
  try {
    AnexaLinha(caminho, texto);
  } catch (const std::exception &falha) {
    if (!avisou)
      std::cerr << "Registro de cargas da máquina não gravado (a carga segue registrada no do "
                   "usuário): "
                << falha.what() << '\n';
    avisou = true;
  }
}

}  // namespace

std::filesystem::path CaminhoHistorico() {
  auto maquina = CaminhoRegistroMaquina();
  std::error_code erro;
  if (!maquina.empty() && std::filesystem::exists(maquina, erro)) return maquina;
  return CaminhoRegistro();
}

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
  const std::string texto = JsonEmLinha(linha) + '\n';
  AnexaMaquina(texto);
  AnexaLinha(CaminhoRegistro(), texto);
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

Ultimas UltimasLinhas(const std::filesystem::path &caminho, size_t n) {
  Ultimas u;
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> f(AbreParaLer(caminho), &std::fclose);
  if (!f) return u;
  u.existe = true;
  std::string linha;
  bool longa = false;  // the line being read passed kMaiorLinha: the rest of it is dropped
  const auto termina = [&] {
    const auto inicio = linha.find_first_not_of(" \t\r");
    // The depth is counted before parsing: nlohmann's parser would build the whole nest.
    bool boa = !longa && inicio != std::string::npos && linha[inicio] == '{' &&
               ProfundidadeAte(linha, kMaiorProfundidade);
    if (boa) {
      const auto j = nlohmann::json::parse(linha, nullptr, false);
      boa = !j.is_discarded() && EhCarga(j);
    }
    if (boa) {
      u.linhas.push_back(std::move(linha));
      if (u.linhas.size() > n) u.linhas.pop_front();
    } else {
      ++u.ruins;
    }
    linha.clear();
    longa = false;
  };
  std::vector<char> bloco(size_t{1} << 16);
  bool algo = false;  // bytes after the last line end
  for (;;) {
    const size_t lidos = std::fread(bloco.data(), 1, bloco.size(), f.get());
    for (size_t i = 0; i < lidos;) {
      const char *inicio = bloco.data() + i;
      const auto *fim = static_cast<const char *>(std::memchr(inicio, '\n', lidos - i));
      const size_t ate = fim != nullptr ? static_cast<size_t>(fim - bloco.data()) : lidos;
      const size_t pedaco = ate - i;
      if (!longa && linha.size() + pedaco <= kMaiorLinha) {
        linha.append(inicio, pedaco);
      } else {
        longa = true;
        linha.clear();
      }
      algo = algo || pedaco > 0;
      i = ate;
      if (fim != nullptr) {
        termina();
        algo = false;
        ++i;
      }
    }
    if (lidos < bloco.size()) break;
  }
  if (std::ferror(f.get()))
    throw std::runtime_error(caminho.string() + ": " + std::generic_category().message(EIO));
  if (algo) termina();  // a last line without its end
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

namespace {

// Passes the run's reports on, and notes the time when the run reports its end: a window's
// box then waits for the operator, which is no part of the load.
class MarcaFim final : public carga::Andamento {
 public:
  MarcaFim(carga::Andamento &destino, std::string &fim) : destino_(destino), fim_(fim) {}
  void Inicio(int16_t tamanho, float maximo, int comandos) override {
    destino_.Inicio(tamanho, maximo, comandos);
  }
  void Banco(const std::u16string &caption) override { destino_.Banco(caption); }
  void Progresso(float valor) override { destino_.Progresso(valor); }
  void ComandoEnviado(const std::u16string &codigo, int16_t resultado, bool escrito) override {
    destino_.ComandoEnviado(codigo, resultado, escrito);
  }
  void Fim(const std::u16string &mensagem, carga::Icone icone) override {
    fim_ = Agora();
    destino_.Fim(mensagem, icone);
  }

 private:
  carga::Andamento &destino_;
  std::string &fim_;
};

}  // namespace

Resumo CargaRegistrada(carga::Andamento &andamento, Resumo resumo, const std::string &origem,
                       const carga::Regras &regras, const ArquivoLeiaute *arquivo) {
  if (resumo.inicio.empty()) resumo.inicio = Agora();
  MarcaFim marca(andamento, resumo.fim);
  const Pedido &p = resumo.pedido;
  if (!p.bancos.empty() && arquivo != nullptr)
    resumo.resultado = carga::CargaLeiaute(marca, *arquivo, p.bancos, regras);
  else if (!p.bancos.empty())
    resumo.resultado = carga::CargaLeiaute(marca, p.bancos, regras);
  else
    resumo.resultado = arquivo != nullptr
                           ? carga::CargaLeiaute(marca, *arquivo, p.tipo, p.banco, regras)
                           : carga::CargaLeiaute(marca, p.tipo, p.banco, regras);
  resumo.sha256 = resumo.resultado.sha256;
  if (resumo.fim.empty()) resumo.fim = Agora();  // stopped or failed without an end message
  AnexaOuAvisa(resumo, origem);
  return resumo;
}

}  // namespace carga::registro
