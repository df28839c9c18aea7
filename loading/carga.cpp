#include "loading/carga.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "loading/leiaute.h"
#include "printer_link/comando.h"
#include "printer_link/fabricante.h"
#include "printer_link/texto.h"

using ecf::DeUtf8;
using ecf::EnviaComando;
using ecf::Utf8;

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

std::string Comandos(int n) {
  return std::to_string(n) + (n == 1 ? " comando" : " comandos");
}

// A partial load's end when some of its banks have no line.
std::string MensagemSemLinha(const std::vector<std::u16string> &faltam) {
  std::string nomes;
  for (const auto &b : faltam) nomes += (nomes.empty() ? "" : ", ") + Utf8(b);
  return Utf8(u"Banco não encontrado no LEIAUTE.TXT!!!") + " Sem linha: " + nomes +
         "; nada foi enviado";
}

// One run. Before every report it asks whether it is to stop; a stop leaves the run there,
// with what was sent so far, and the reader's destructor closes the file.
class Execucao {
 public:
  Execucao(Andamento &andamento, const ArquivoLeiaute &arquivo, Tipo tipo,
           const std::vector<std::u16string> &bancos, const Regras &regras, Resultado &r)
      : andamento_(andamento), arquivo_(arquivo), tipo_(tipo), regras_(regras), r_(r) {
    // One entry per distinct code, the caption of the first bank that names it.
    for (const auto &banco : bancos) {
      const std::u16string chave = banco.substr(0, 3);
      if (std::none_of(pedidos_.begin(), pedidos_.end(),
                       [&](const Pedido &p) { return p.chave == chave; }))
        pedidos_.push_back({chave, banco});
    }
  }

  void Executa() {
    tamanho_ = arquivo_.Tamanho();
    r_.leuArquivo = true;
    r_.sha256 = arquivo_.Sha256();
    r_.previstos = tipo_ == Tipo::Total ? static_cast<int>(arquivo_.Linhas().size())
                                        : static_cast<int>(pedidos_.size());
    if (Parou() || FaltaBanco()) return;
    andamento_.Inicio(tamanho_, static_cast<float>(tamanho_), r_.previstos);
    if (tipo_ == Tipo::Total ? EnviaTodas() : EnviaBancos()) Termina();
  }

 private:
  // Several banks: one without a line stops the run before anything is sent, so the printer
  // never holds half of what was asked for. The run ends before it began: nothing to report.
  bool FaltaBanco() {
    if (tipo_ != Tipo::Parcial || pedidos_.size() < 2) return false;
    std::vector<std::u16string> bancos;
    for (const auto &p : pedidos_) bancos.push_back(p.banco);
    const auto faltam = BancosSemLinha(arquivo_, bancos);
    if (faltam.empty()) return false;
    r_.status = BancoNaoEncontrado;
    r_.mensagem = MensagemSemLinha(faltam);
    return true;
  }

  // A total load: every line in file order. False when the run stopped.
  bool EnviaTodas() {
    int32_t estimativa = 0;
    for (const LinhaLeiaute &linha : arquivo_.Linhas()) {
      numero_ = linha.numero;
      estimativa += kBytesPorLinha;
      if (Parou()) return false;
      andamento_.Banco(kRotuloBanco + linha.Codigo);
      if (!Envia(linha) || Parou()) return false;
      andamento_.Progresso(static_cast<float>(std::min<int32_t>(estimativa, tamanho_)));
    }
    return true;
  }

  // A partial load: each bank's first line, in file order. Each bank moves the bar over its
  // share of the file as a one-bank load over the whole. False when the run stopped.
  bool EnviaBancos() {
    const float nf = static_cast<float>(tamanho_);  // exact: it fits 16 bits
    const int m = static_cast<int>(pedidos_.size());
    int feitos = 0;  // banks sent so far
    for (const LinhaLeiaute &linha : arquivo_.Linhas()) {
      numero_ = linha.numero;
      const auto pedido = std::find_if(pedidos_.begin(), pedidos_.end(), [&](const Pedido &p) {
        return !p.enviado && linha.Codigo == p.chave;
      });
      if (pedido == pedidos_.end()) continue;
      pedido->enviado = true;
      const float parte = nf / static_cast<float>(m);
      const float base = parte * static_cast<float>(feitos);
      ++feitos;
      r_.achouBanco = true;
      if (Parou()) return false;
      andamento_.Progresso(base + parte / 4.0f);
      if (Parou()) return false;
      andamento_.Banco(kRotuloBanco + pedido->banco);
      if (Parou()) return false;
      andamento_.Progresso(base + parte / 3.0f);
      if (!Envia(linha) || Parou()) return false;
      andamento_.Progresso(feitos == m ? nf : base + parte);
      if (feitos == m) break;  // the rest of the file is not looked at
    }
    return true;
  }

  // The status is decided here, once; the end message never reports a failure as success.
  void Termina() {
    std::u16string mensagem;
    Icone icone = Icone::Exclamacao;
    if (tipo_ == Tipo::Parcial && !r_.achouBanco) {
      r_.status = BancoNaoEncontrado;
      mensagem = u"Banco não encontrado no LEIAUTE.TXT!!!";
    } else if (r_.naoConfirmados > 0) {
      r_.status = NaoConfirmados;
      mensagem = u"O ECF não confirmou " + Numero(r_.naoConfirmados) + u" de " +
                 Numero(static_cast<int>(r_.comandos.size())) + u" comandos!!!" +
                 ecf::AvisoDllDoFabricante();
    } else {
      r_.status = Concluida;
      mensagem = u"Alteração Concluída !!!";
      icone = Icone::Informacao;
    }
    r_.mensagem = Utf8(mensagem);
    if (r_.naoEscritos > 0) return NaoEscritos();
    if (Parou()) return;
    andamento_.Fim(mensagem, icone);
  }

  // A command that never reached the printer is a failure, not a printer's silence: it ends
  // the run with its cause instead of an end message that would blame the printer. Each
  // command not written is in the list with its cause: the first one is named.
  void NaoEscritos() {
    const auto primeiro = std::find_if(r_.comandos.begin(), r_.comandos.end(),
                                       [](const Comando &c) { return !c.naoEscrito.empty(); });
    std::string qual;
    if (primeiro != r_.comandos.end())
      qual = "linha " + std::to_string(primeiro->linha) + " não enviada: " + primeiro->naoEscrito +
             " ";
    r_.status = Falha;
    r_.mensagem = qual + "(" + std::to_string(r_.naoEscritos) + " de " +
                  std::to_string(r_.comandos.size()) + " comandos não enviados)";
  }

  // Sends one line and reports it; false when the run is to stop before the report.
  bool Envia(const LinhaLeiaute &linha) {
    std::string naoEscrito;
    bool caiu = false;
    const int16_t resultado = EnviaComando(linha.bytes, &naoEscrito, &caiu);
    r_.comandos.push_back({linha.Codigo, resultado, numero_, naoEscrito});
    if (resultado <= 0) ++r_.naoConfirmados;
    if (!naoEscrito.empty()) ++r_.naoEscritos;
    // Silence is a written command whose every read found nothing; an answer of any kind,
    // a refusal included, shows that the printer is there. An unwritten one tells nothing.
    if (naoEscrito.empty()) semResposta_ = resultado == 0 ? semResposta_ + 1 : 0;
    if (Parou()) return false;
    andamento_.ComandoEnviado(linha.Codigo, resultado, naoEscrito.empty());
    if (regras_.paraSeCair && caiu) {
      r_.ligacaoCaiu = true;
      return Para("A ligação com o ECF caiu depois de " + std::to_string(Enviados()) + " de " +
                  Comandos(r_.previstos) + " enviados: " + ComoFicouOEcf(Enviados(), r_.previstos) +
                  "; verifique o cabo e a porta e carregue de novo");
    }
    if (regras_.semResposta > 0 && semResposta_ >= regras_.semResposta) {
      // Silence cannot tell a dead printer from a slow one: say only what was seen.
      return Para("Carga parada: o ECF não respondeu a " +
                  (semResposta_ == 1 ? std::string("1 comando")
                                     : std::to_string(semResposta_) + " comandos seguidos") +
                  " dentro da espera da troca (cerca de 3 s cada), depois de " +
                  std::to_string(Enviados()) + " de " + Comandos(r_.previstos) +
                  " enviados: " + ComoFicouOEcf(Enviados(), r_.previstos) +
                  ". Um ECF lento demais parece igual; verifique cabo, porta e velocidade");
    }
    return true;
  }

  // Ends the run for a failure met while sending; always false, for Envia to hand back.
  bool Para(std::string mensagem) {
    r_.status = Falha;
    r_.mensagem = std::move(mensagem);
    if (Parou()) return false;
    andamento_.Fim(DeUtf8(r_.mensagem), Icone::Exclamacao);
    return false;
  }

  // Commands whose write was made: only these reached the line.
  int Enviados() const { return static_cast<int>(r_.comandos.size()) - r_.naoEscritos; }

  bool Parou() {
    const int sinal = regras_.parada != nullptr ? regras_.parada->load() : 0;
    if (sinal == 0) return false;
    r_.status = StatusInterrompida(sinal);
    r_.mensagem = MensagemInterrompida(sinal, Enviados(), r_.previstos);
    return true;
  }

  Andamento &andamento_;
  const ArquivoLeiaute &arquivo_;
  const Tipo tipo_;
  struct Pedido {
    std::u16string chave;  // the code a line must have: the bank's first three characters
    std::u16string banco;  // the first bank given for it, as given: Lbl_Banco shows it
    bool enviado = false;
  };
  std::vector<Pedido> pedidos_;  // a partial load's, in the order given
  const Regras &regras_;
  Resultado &r_;
  int semResposta_ = 0;  // written commands in a row without an answer
  int numero_ = 0;       // the number of the line being handled
  int16_t tamanho_ = 0;  // the file's length: the bar's maximum
};

}  // namespace

std::vector<std::u16string> BancosSemLinha(const ArquivoLeiaute &arquivo,
                                           const std::vector<std::u16string> &bancos) {
  std::vector<std::u16string> faltam;
  for (const auto &banco : bancos) {
    const std::u16string chave = banco.substr(0, 3);
    const bool tem = std::any_of(arquivo.Linhas().begin(), arquivo.Linhas().end(),
                                 [&](const LinhaLeiaute &l) { return l.Codigo == chave; });
    if (!tem && std::find(faltam.begin(), faltam.end(), banco) == faltam.end())
      faltam.push_back(banco);
  }
  return faltam;
}

std::string MensagemInterrompida(int sinal, int enviados, int previstos) {
  return "Carga interrompida " + QuemParou(sinal) + " depois de " + std::to_string(enviados) +
         " de " + std::to_string(previstos) + " comandos: " + ComoFicouOEcf(enviados, previstos);
}

Tipo TipoDe(const std::u16string &TipoCarga) {
  return TipoCarga == u"Total" ? Tipo::Total : Tipo::Parcial;
}

Resultado CargaLeiaute(Andamento &andamento, const ArquivoLeiaute &arquivo, Tipo tipo,
                       const std::u16string &Banco, const Regras &regras) {
  Resultado r;
  try {
    Execucao(andamento, arquivo, tipo, {Banco}, regras, r).Executa();
  } catch (const std::exception &falha) {
    r.status = Falha;
    r.mensagem = falha.what();
  }
  return r;
}

Resultado CargaLeiaute(Andamento &andamento, const ArquivoLeiaute &arquivo,
                       const std::vector<std::u16string> &bancos, const Regras &regras) {
  Resultado r;
  try {
    Execucao(andamento, arquivo, Tipo::Parcial, bancos, regras, r).Executa();
  } catch (const std::exception &falha) {
    r.status = Falha;
    r.mensagem = falha.what();
  }
  return r;
}

namespace {

// Reads LEIAUTE.TXT from the current folder and runs the load on it with `pedido` (the type and
// bank, or the banks); a file that cannot be read ends the run there, with its failure.
template <typename... Pedido>
Resultado CargaDoArquivo(Andamento &andamento, const Pedido &...pedido) {
  std::optional<ArquivoLeiaute> arquivo;
  try {
    arquivo = ArquivoLeiaute::Le();
  } catch (const std::exception &falha) {
    Resultado r;
    r.status = Falha;
    r.mensagem = falha.what();
    return r;
  }
  return CargaLeiaute(andamento, *arquivo, pedido...);
}

}  // namespace

Resultado CargaLeiaute(Andamento &andamento, Tipo tipo, const std::u16string &Banco,
                       const Regras &regras) {
  return CargaDoArquivo(andamento, tipo, Banco, regras);
}

Resultado CargaLeiaute(Andamento &andamento, const std::vector<std::u16string> &bancos,
                       const Regras &regras) {
  return CargaDoArquivo(andamento, bancos, regras);
}

}  // namespace carga
