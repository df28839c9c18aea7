#include "loading/registro.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "anexa.h"
#include "loading/carga.h"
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
  std::snprintf(texto, sizeof texto, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                static_cast<int>(data.year()), static_cast<unsigned>(data.month()),
                static_cast<unsigned>(data.day()), static_cast<int>(hora.hours().count()),
                static_cast<int>(hora.minutes().count()), static_cast<int>(hora.seconds().count()));
  return texto;
}

std::string NomeSinal(int sinal) {
  switch (sinal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "sinal " + std::to_string(sinal);
  }
}

// Passes every operation on to the view it wraps, and notes what the run tells.
class Coletora final : public vista::OperacoesVista {
 public:
  Coletora(vista::OperacoesVista &vista, Resumo &resumo) : vista_(vista), resumo_(resumo) {}

  void DefineCaption(vista::Rotulo rotulo, const std::u16string &texto) override {
    vista_.DefineCaption(rotulo, texto);
  }
  void DefineEnabled(vista::Controle controle, bool habilitado) override {
    vista_.DefineEnabled(controle, habilitado);
  }
  bool LeValue(vista::Opcao opcao) override { return vista_.LeValue(opcao); }
  std::u16string LeTextoBanco() override { return vista_.LeTextoBanco(); }
  void AddItemBanco(const std::u16string &texto) override { vista_.AddItemBanco(texto); }
  void DefineMaxProgresso(float maximo) override {
    // The run sets the maximum once it has the file's length, before it opens the file.
    resumo_.leuArquivo = true;
    vista_.DefineMaxProgresso(maximo);
  }
  void DefineValueProgresso(float valor) override { vista_.DefineValueProgresso(valor); }
  void MsgBox(const std::u16string &texto, vista::Icone icone,
              const std::optional<std::u16string> &titulo) override {
    resumo_.mensagem = Utf8(texto);
    vista_.MsgBox(texto, icone, titulo);
  }
  void ComandoEnviado(const std::u16string &codigo, int16_t resultado) override {
    resumo_.comandos.push_back({codigo, resultado});
    if (resultado <= 0) ++resumo_.naoConfirmados;
    vista_.ComandoEnviado(codigo, resultado);
  }

 private:
  vista::OperacoesVista &vista_;
  Resumo &resumo_;
};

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
  nlohmann::json comandos = nlohmann::json::array();
  for (const auto &c : resumo.comandos)
    comandos.push_back({{"codigo", Utf8(c.codigo)}, {"resultado", c.resultado}});
  return {
      {"tipo", Utf8(resumo.pedido.tipo)},   {"banco", Utf8(resumo.pedido.banco)},
      {"porta", resumo.pedido.porta},       {"velocidade", resumo.pedido.velocidade},
      {"enviados", resumo.comandos.size()}, {"nao_confirmados", resumo.naoConfirmados},
      {"mensagem", resumo.mensagem},        {"status", resumo.status},
      {"comandos", std::move(comandos)},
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

void CargaRegistrada(vista::OperacoesVista &vista, const Pedido &pedido, const std::string &origem,
                     Resumo &resumo) {
  resumo = Resumo{};
  resumo.pedido = pedido;
  resumo.inicio = AgoraUtc();
  Coletora coletora(vista, resumo);
  try {
    CargaLeiaute(coletora, pedido.tipo, pedido.banco);
  } catch (const vista::Interrupcao &i) {
    resumo.status = StatusInterrompida(i.sinal);
    resumo.mensagem = "Carga interrompida (" + NomeSinal(i.sinal) + ") depois de " +
                      std::to_string(resumo.comandos.size()) + " comandos enviados";
    if (resumo.leuArquivo) AnexaOuAvisa(resumo, origem);
    throw;
  } catch (const std::exception &falha) {
    resumo.status = Falha;
    resumo.mensagem = falha.what();
    if (resumo.leuArquivo) AnexaOuAvisa(resumo, origem);
    throw;
  }
  if (resumo.naoConfirmados > 0)
    resumo.status = NaoConfirmados;
  else if (pedido.tipo != u"Total" && resumo.comandos.empty())
    resumo.status = BancoNaoEncontrado;
  else
    resumo.status = Concluida;
  AnexaOuAvisa(resumo, origem);
}

}  // namespace registro
