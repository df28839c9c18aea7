#include "loading/registro.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>

#include "anexa.h"
#include "loading/leiaute.h"
#include "loading/sha256.h"
#include "printer_link/ligacao.h"
#include "printer_link/texto.h"

namespace registro {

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
  return {
      {"tipo", resumo.pedido.tipo == carga::Tipo::Total ? "Total" : "Parcial"},
      {"banco", Utf8(resumo.pedido.banco)},
      {"porta", resumo.pedido.porta},
      {"velocidade", resumo.pedido.velocidade},
      // Only the commands whose write was made; the others, with their cause, in nao_enviados.
      {"enviados", r.comandos.size() - static_cast<size_t>(r.naoEscritos)},
      {"nao_confirmados", r.naoConfirmados},
      {"mensagem", r.mensagem},
      {"status", r.status},
      {"comandos", std::move(comandos)},
      {"nao_enviados", std::move(naoEnviados)},
      // The library in use, by its absolute path ("" when none could be loaded): a vendor's, or
      // the stand-in shipped with the program.
      {"biblioteca", ecf::CaminhoBiblioteca()},
  };
}

std::string Agora() {
  return HoraLocal(std::time(nullptr));
}

std::string Sha256Leiaute() {
  std::string bytes;
  if (!LeArquivoComum(NomeLeiaute, kMaiorLeiaute, bytes)) return "";
  return sha256::Hex(bytes);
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
  const auto abertura = ecf::UltimaAbertura();
  linha["dispositivo"] = abertura ? abertura->dispositivo : "";
  linha["versao"] = LEIAUTE_VERSAO;
  linha["maquina"] = NomeMaquina();
  std::error_code erro;
  const auto pasta = std::filesystem::current_path(erro).u8string();
  linha["pasta"] = std::string(pasta.begin(), pasta.end());
  linha["sha256"] = resumo.sha256 ? *resumo.sha256 : Sha256Leiaute();
  // A failure's text may carry bytes of the system's own locale: never let it stop the line.
  AnexaLinha(CaminhoRegistro(),
             linha.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n');
}

Resumo CargaRegistrada(carga::Andamento &andamento, const Pedido &pedido, const std::string &origem,
                       const std::atomic<int> *parada) {
  Resumo resumo{pedido, Agora(), {}};
  // Taken just before the run reads the file: the fingerprint of what it sends.
  resumo.sha256 = Sha256Leiaute();
  resumo.resultado = carga::CargaLeiaute(andamento, pedido.tipo, pedido.banco, parada);
  resumo.fim = Agora();
  AnexaOuAvisa(resumo, origem);
  return resumo;
}

}  // namespace registro
