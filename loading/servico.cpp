// The load's steps, top to bottom: read, check, the banks, open, send, close, and the log last,
// once. Each step returns whether the load goes on; what ends it is in the result already.
#include "loading/servico.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "loading/leiaute.h"
#include "loading/registro.h"
#include "printer_link/ligacao.h"
#include "printer_link/porta.h"

namespace carga {

namespace {

// Passes the run's reports on, and notes the time when the run reports its end: a window's
// box then waits for the operator, which is no part of the load.
class MarcaFim final : public Andamento {
 public:
  MarcaFim(Andamento &destino, const std::function<std::string()> &agora, std::string &fim)
      : destino_(destino), agora_(agora), fim_(fim) {}
  void Inicio(int16_t tamanho, float maximo, int comandos) override {
    destino_.Inicio(tamanho, maximo, comandos);
  }
  void Banco(const std::u16string &caption) override { destino_.Banco(caption); }
  void Progresso(float valor) override { destino_.Progresso(valor); }
  void ComandoEnviado(const std::u16string &codigo, int16_t resultado, bool escrito) override {
    destino_.ComandoEnviado(codigo, resultado, escrito);
  }
  void Fim(const std::u16string &mensagem, Icone icone) override {
    fim_ = agora_();
    destino_.Fim(mensagem, icone);
  }

 private:
  Andamento &destino_;
  const std::function<std::string()> &agora_;
  std::string &fim_;
};

// Reports nothing: for a run that ends before it begins.
class SemAndamento final : public Andamento {
 public:
  void Inicio(int16_t, float, int) override {}
  void Banco(const std::u16string &) override {}
  void Progresso(float) override {}
  void ComandoEnviado(const std::u16string &, int16_t, bool) override {}
  void Fim(const std::u16string &, Icone) override {}
};

const char *NomeDaOrigem(Origem origem) {
  return origem == Origem::Janela ? registro::kOrigemJanela : registro::kOrigemLinhaComando;
}

// What the log line and --json tell of a load.
registro::Resumo ResumoDe(const PedidoCarga &p, const ResultadoCarga &r) {
  registro::Resumo resumo;
  resumo.pedido = {p.tipo, p.banco, p.porta, p.velocidade, p.rotulo, p.bancos};
  resumo.inicio = r.inicio;
  resumo.resultado = r.resultado;
  resumo.fim = r.fim;
  resumo.sha256 = r.sha256;
  resumo.biblioteca = r.ligacao.biblioteca;
  resumo.dispositivo = r.ligacao.dispositivo;
  resumo.forcada = r.forcada;
  if (r.forcada) resumo.achados = r.bloqueios;
  return resumo;
}

class Servico {
 public:
  Servico(Andamento &andamento, const PedidoCarga &pedido)
      : andamento_(andamento),
        p_(pedido),
        agora_(pedido.agora ? pedido.agora : std::function<std::string()>(registro::Agora)) {}

  ResultadoCarga Executa() && {
    r_.inicio = agora_();
    try {
      if (Le() && Confere() && TemBancos() && Abre()) Envia();
    } catch (const std::exception &falha) {
      // The file that cannot be read, the library that cannot be loaded: nothing went out.
      r_.resultado.status = Falha;
      r_.resultado.mensagem = falha.what();
    }
    Fecha();
    Registra();
    return std::move(r_);
  }

 private:
  // The step begins; false when a stop was asked for before it.
  bool Comeca(Etapa etapa) {
    r_.etapa = etapa;
    if (p_.aoComecar) p_.aoComecar(etapa, r_);
    const int sinal = p_.regras.parada != nullptr ? p_.regras.parada->load() : 0;
    if (sinal == 0) return true;
    r_.resultado.status = StatusInterrompida(sinal);
    r_.resultado.mensagem = MensagemInterrompida(sinal, 0, r_.resultado.previstos);
    return false;
  }

  bool Le() {
    if (!Comeca(Etapa::Leitura)) return false;
    arquivo_.emplace(ArquivoLeiaute::Le());
    r_.sha256 = arquivo_->Sha256();
    for (const auto &linha : arquivo_->Linhas()) r_.codigos.push_back(linha.Codigo);
    return true;
  }

  bool Confere() {
    if (!Comeca(Etapa::Conferencia)) return false;
    if (p_.conferencia == Conferencia::Nenhuma) return true;
    r_.bloqueios = Bloqueios(Verifica(*arquivo_));
    if (r_.bloqueios.empty()) return true;
    if (p_.conferencia == Conferencia::Forca) {
      r_.forcada = true;  // sent all the same: what was overridden is logged
      return true;
    }
    Resultado &r = r_.resultado;
    r.leuArquivo = true;
    r.status = Recusada;
    r.mensagem =
        "Carga recusada: a verificação do LEIAUTE.TXT achou o que muda o que o ECF recebe (" +
        std::to_string(r_.bloqueios.size()) + (r_.bloqueios.size() == 1 ? " achado" : " achados") +
        "); nada foi enviado. Corrija o arquivo, ou use --forca para enviar assim mesmo";
    return false;
  }

  // Several banks are all sent or none: one without a line ends the load before the port opens.
  bool TemBancos() {
    if (!Comeca(Etapa::Bancos)) return false;
    if (p_.bancos.empty() || BancosSemLinha(*arquivo_, p_.bancos).empty()) return true;
    SemAndamento nada;
    r_.resultado = CargaLeiaute(nada, *arquivo_, p_.bancos, {});
    return false;
  }

  bool Abre() {
    if (!Comeca(Etapa::Abertura)) return false;
    if (p_.ligacaoAberta) {
      r_.ligacao = *p_.ligacaoAberta;
      return true;
    }
    abrindo_ = true;  // from here on the port is closed at the end, whatever happens
    const int16_t retorno = ecf::AbrePorta(p_.porta, p_.velocidade);
    r_.ligacao = LigacaoAtual();
    if (retorno == 0) {
      aberta_ = true;
      return true;
    }
    r_.resultado.status = Falha;
    // The device, the system's reason and what to do, when the library tells them.
    r_.resultado.mensagem = ecf::MensagemFalhaAbertura(p_.porta, p_.velocidade, retorno);
    return false;
  }

  void Envia() {
    if (!Comeca(Etapa::Envio)) return;
    MarcaFim marca(andamento_, agora_, r_.fim);
    r_.resultado = p_.bancos.empty() ? CargaLeiaute(marca, *arquivo_, p_.tipo, p_.banco, p_.regras)
                                     : CargaLeiaute(marca, *arquivo_, p_.bancos, p_.regras);
  }

  // Closed whatever happened; a close that fails does not change what the load did. A stop
  // asked for now changes nothing either: the load is over.
  void Fecha() {
    if (!abrindo_) return;
    if (p_.aoComecar) p_.aoComecar(Etapa::Fechamento, r_);  // r_.etapa stays the last step
    try {
      ecf::FechaPorta();
    } catch (const std::exception &falha) {
      if (aberta_) r_.avisoFechamento = falha.what();
    }
  }

  void Registra() {
    if (r_.fim.empty()) r_.fim = agora_();  // stopped or failed without an end message
    registro::AnexaOuAvisa(ResumoDe(p_, r_), NomeDaOrigem(p_.origem));
  }

  Andamento &andamento_;
  const PedidoCarga &p_;
  const std::function<std::string()> agora_;
  ResultadoCarga r_;
  std::optional<ArquivoLeiaute> arquivo_;
  bool abrindo_ = false;  // the service asked the library to open the port
  bool aberta_ = false;   // and it opened
};

nlohmann::json AchadosJson(const std::vector<Achado> &achados) {
  nlohmann::json lista = nlohmann::json::array();
  for (const auto &a : achados)
    lista.push_back({{"linha", a.linha}, {"texto", a.texto}, {"bloqueia", a.bloqueia}});
  return lista;
}

}  // namespace

Ligacao LigacaoAtual() {
  const auto abertura = ecf::UltimaAbertura();
  return {ecf::CaminhoBiblioteca(), abertura ? abertura->dispositivo : ""};
}

ResultadoCarga Carrega(Andamento &andamento, const PedidoCarga &pedido) {
  return Servico(andamento, pedido).Executa();
}

nlohmann::json ResumoJson(const PedidoCarga &pedido, const ResultadoCarga &r) {
  nlohmann::json j = registro::ParaJson(ResumoDe(pedido, r));
  if (r.resultado.status == Recusada) j["achados"] = AchadosJson(r.bloqueios);
  return j;
}

}  // namespace carga
