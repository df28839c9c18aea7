#include "loading/registro.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "anexa.h"
#include "printer_link/ligacao.h"
#include "printer_link/texto.h"

namespace registro {

namespace {

std::string AgoraUtc() {
  using namespace std::chrono;
  const auto agora = floor<seconds>(system_clock::now());
  const auto dia = floor<days>(agora);
  const year_month_day data{dia};
  const hh_mm_ss hora{agora - dia};
  char texto[32];
  static_cast<void>(std::snprintf(
      texto, sizeof texto, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(data.year()),
      static_cast<unsigned>(data.month()), static_cast<unsigned>(data.day()),
      static_cast<int>(hora.hours().count()), static_cast<int>(hora.minutes().count()),
      static_cast<int>(hora.seconds().count())));
  return texto;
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

void Anexa(const Resumo &resumo, const std::string &origem) {
  nlohmann::json linha = ParaJson(resumo);
  linha["inicio"] = resumo.inicio;
  linha["origem"] = origem;
  // A failure's text may carry bytes of the system's own locale: never let it stop the line.
  AnexaLinha(CaminhoRegistro(),
             linha.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n');
}

Resumo CargaRegistrada(carga::Andamento &andamento, const Pedido &pedido, const std::string &origem,
                       const std::atomic<int> *parada, int semResposta) {
  Resumo resumo{pedido, AgoraUtc(), {}};
  resumo.resultado = carga::CargaLeiaute(andamento, pedido.tipo, pedido.banco, parada, semResposta);
  if (resumo.resultado.leuArquivo) AnexaOuAvisa(resumo, origem);
  return resumo;
}

}  // namespace registro
