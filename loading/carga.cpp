#include "loading/carga.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "loading/leiaute.h"
#include "printer_link/comando.h"
#include "printer_link/texto.h"

namespace carga {

namespace {

// Every line counts as this many bytes of the file in a total load's progress estimate.
constexpr int32_t kBytesPorLinha = 65;

const std::u16string kRotuloBanco = u"Alteração do Banco: ";

std::u16string Numero(int n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());  // digits only: ASCII widens unchanged
}

// Who stopped the run, by the signal that asked for it.
std::string QuemParou(int sinal) {
  switch (sinal) {
    case SIGINT:
      return "pelo operador";
    case SIGTERM:
      return "por um pedido para terminar o programa";
    case 1:  // SIGHUP, which POSIX numbers 1 (Windows has none): the terminal or session went away
      return "porque a sessão caiu";
    default:
      return "pelo sinal " + std::to_string(sinal);
  }
}

// What the printer was left with after `enviados` of the `previstos` commands.
std::string ComoFicouOEcf(int enviados, int previstos) {
  if (enviados == 0) return "o ECF ficou com os leiautes que já tinha";
  if (enviados < previstos) return "o ECF ficou com parte dos leiautes";
  return "o ECF recebeu todos os leiautes";
}

// The number of commands a run of `tipo` sends: every line in a total load (a reader of its
// own counts them, holding at most three bytes of a line), at most one in a partial load.
int ComandosPrevistos(Tipo tipo) {
  if (tipo == Tipo::Parcial) return 1;
  LeitorLeiaute contador(LeitorLeiaute::Uso::Carga);
  int linhas = 0;
  while (contador.ProximoCodigo()) ++linhas;
  contador.Fecha();
  return linhas;
}

// One run. Before every report it asks whether it is to stop; a stop leaves the run there,
// with what was sent so far, and the reader's destructor closes the file.
class Execucao {
 public:
  Execucao(Andamento &andamento, Tipo tipo, const std::u16string &banco,
           const std::atomic<int> *parada, int semResposta, Resultado &r)
      : andamento_(andamento),
        tipo_(tipo),
        banco_(banco),
        parada_(parada),
        limiteSemResposta_(semResposta),
        r_(r) {}

  void Executa() {
    const int16_t n = TamanhoLeiaute();
    r_.leuArquivo = true;
    const float nf = static_cast<float>(n);  // exact: n fits 16 bits
    r_.previstos = ComandosPrevistos(tipo_);
    if (Parou()) return;
    andamento_.Inicio(n, nf, r_.previstos);
    int32_t estimativa = 0;

    // The destructor closes the file when the run stops or fails; the normal ways out close it
    // with Fecha below, before the end message waits for the operator.
    LeitorLeiaute leitor(LeitorLeiaute::Uso::Carga);
    const std::u16string chave = banco_.substr(0, 3);

    // A file that grew past the limit during the run ends it; what was sent stays sent, and the
    // operator is told how much that was.
    auto proxima = [&] {
      try {
        return leitor.ProximaLinha();
      } catch (const std::overflow_error &e) {
        const size_t enviados = r_.comandos.size();
        throw std::overflow_error(
            std::string(e.what()) + " (" + std::to_string(enviados) +
            (enviados == 1 ? " comando já enviado)" : " comandos já enviados)"));
      }
    };

    while (auto linha = proxima()) {
      ++numero_;
      if (tipo_ == Tipo::Total) {
        estimativa += kBytesPorLinha;
        if (Parou()) return;
        andamento_.Banco(kRotuloBanco + linha->Codigo);
        if (!Envia(*linha)) return;
        if (Parou()) return;
        andamento_.Progresso(static_cast<float>(std::min<int32_t>(estimativa, n)));
      } else if (linha->Codigo == chave) {
        r_.achouBanco = true;
        if (Parou()) return;
        andamento_.Progresso(nf / 4.0f);
        if (Parou()) return;
        andamento_.Banco(kRotuloBanco + banco_);
        if (Parou()) return;
        andamento_.Progresso(nf / 3.0f);
        if (!Envia(*linha)) return;
        if (Parou()) return;
        andamento_.Progresso(nf);
        break;  // the rest of the file is not read
      }
    }
    leitor.Fecha();

    // The status is decided here, once; the end message never reports a failure as success.
    std::u16string mensagem;
    Icone icone = Icone::Exclamacao;
    if (tipo_ == Tipo::Parcial && !r_.achouBanco) {
      r_.status = BancoNaoEncontrado;
      mensagem = u"Banco não encontrado no LEIAUTE.TXT!!!";
    } else if (r_.naoConfirmados > 0) {
      r_.status = NaoConfirmados;
      mensagem = u"O ECF não confirmou " + Numero(r_.naoConfirmados) + u" de " +
                 Numero(static_cast<int>(r_.comandos.size())) + u" comandos!!!";
    } else {
      r_.status = Concluida;
      mensagem = u"Alteração Concluída !!!";
      icone = Icone::Informacao;
    }
    r_.mensagem = Utf8(mensagem);
    // A command that never reached the printer is a failure, not a printer's silence: the
    // outcome (the log, the command line) names the cause; the window's end message stays.
    if (r_.naoEscritos > 0) {
      const Comando *primeiro = nullptr;
      for (const auto &c : r_.comandos)
        if (!c.naoEscrito.empty() && primeiro == nullptr) primeiro = &c;
      r_.status = Falha;
      r_.mensagem = "linha " + std::to_string(primeiro->linha) +
                    " não enviada: " + primeiro->naoEscrito + " (" +
                    std::to_string(r_.naoEscritos) + " de " + std::to_string(r_.comandos.size()) +
                    " comandos não enviados)";
    }
    if (Parou()) return;
    andamento_.Fim(mensagem, icone);
  }

 private:
  // Sends one line and reports it; false when the run is to stop before the report.
  bool Envia(const LinhaLeiaute &linha) {
    std::string naoEscrito;
    const int16_t resultado = EnviaComando(linha.Bytes, &naoEscrito);
    r_.comandos.push_back({linha.Codigo, resultado, numero_, naoEscrito});
    if (resultado <= 0) ++r_.naoConfirmados;
    if (!naoEscrito.empty()) ++r_.naoEscritos;
    // Silence is a written command whose every read found nothing; an answer of any kind,
    // a refusal included, shows that the printer is there. An unwritten one tells nothing.
    if (naoEscrito.empty()) semResposta_ = resultado == 0 ? semResposta_ + 1 : 0;
    if (Parou()) return false;
    andamento_.ComandoEnviado(linha.Codigo, resultado);
    if (limiteSemResposta_ > 0 && semResposta_ >= limiteSemResposta_) {
      r_.status = Falha;
      r_.mensagem = semResposta_ == 1
                        ? "O ECF não responde: 1 comando sem resposta (verifique cabo, porta e "
                          "velocidade)"
                        : "O ECF não responde: " + std::to_string(semResposta_) +
                              " comandos seguidos sem resposta (verifique cabo, porta e "
                              "velocidade)";
      if (Parou()) return false;
      andamento_.Fim(DeUtf8(r_.mensagem), Icone::Exclamacao);
      return false;
    }
    return true;
  }

  bool Parou() {
    const int sinal = parada_ != nullptr ? parada_->load() : 0;
    if (sinal == 0) return false;
    r_.status = StatusInterrompida(sinal);
    const int enviados = static_cast<int>(r_.comandos.size()) - r_.naoEscritos;
    r_.mensagem = "Carga interrompida " + QuemParou(sinal) + " depois de " +
                  std::to_string(enviados) + " de " + std::to_string(r_.previstos) +
                  " comandos: " + ComoFicouOEcf(enviados, r_.previstos);
    return true;
  }

  Andamento &andamento_;
  const Tipo tipo_;
  const std::u16string &banco_;
  const std::atomic<int> *parada_;
  const int limiteSemResposta_;  // 0: never stop for silence
  Resultado &r_;
  int semResposta_ = 0;  // written commands in a row without an answer
  int numero_ = 0;       // the number of the line being handled
};

}  // namespace

Tipo TipoDe(const std::u16string &TipoCarga) {
  return TipoCarga == u"Total" ? Tipo::Total : Tipo::Parcial;
}

Resultado CargaLeiaute(Andamento &andamento, Tipo tipo, const std::u16string &Banco,
                       const std::atomic<int> *parada, int semResposta) {
  Resultado r;
  try {
    Execucao(andamento, tipo, Banco, parada, semResposta, r).Executa();
  } catch (const std::exception &falha) {
    r.status = Falha;
    r.mensagem = falha.what();
    r.falha = std::current_exception();
  }
  return r;
}

}  // namespace carga
