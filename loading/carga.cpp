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

// One run. Before every report it asks whether it is to stop; a stop leaves the run there,
// with what was sent so far, and the reader's destructor closes the file.
class Execucao {
 public:
  Execucao(Andamento &andamento, Tipo tipo, const std::u16string &banco,
           const std::atomic<int> *parada, Resultado &r)
      : andamento_(andamento), tipo_(tipo), banco_(banco), parada_(parada), r_(r) {}

  void Executa() {
    const int16_t n = TamanhoLeiaute();
    r_.leuArquivo = true;
    const float nf = static_cast<float>(n);  // exact: n fits 16 bits
    if (Parou()) return;
    andamento_.Inicio(n, nf);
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
    if (Parou()) return false;
    andamento_.ComandoEnviado(linha.Codigo, resultado);
    return true;
  }

  bool Parou() {
    const int sinal = parada_ != nullptr ? parada_->load() : 0;
    if (sinal == 0) return false;
    r_.status = StatusInterrompida(sinal);
    r_.mensagem = "Carga interrompida (" + NomeSinal(sinal) + ") depois de " +
                  std::to_string(r_.comandos.size()) + " comandos enviados";
    return true;
  }

  Andamento &andamento_;
  const Tipo tipo_;
  const std::u16string &banco_;
  const std::atomic<int> *parada_;
  Resultado &r_;
  int numero_ = 0;  // the number of the line being handled
};

}  // namespace

Tipo TipoDe(const std::u16string &TipoCarga) {
  return TipoCarga == u"Total" ? Tipo::Total : Tipo::Parcial;
}

Resultado CargaLeiaute(Andamento &andamento, Tipo tipo, const std::u16string &Banco,
                       const std::atomic<int> *parada) {
  Resultado r;
  try {
    Execucao(andamento, tipo, Banco, parada, r).Executa();
  } catch (const std::exception &falha) {
    r.status = Falha;
    r.mensagem = falha.what();
    r.falha = std::current_exception();
  }
  return r;
}

}  // namespace carga
