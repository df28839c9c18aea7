/*
 * Turns the bytes that come off the line into actions for the server. Recebe buffers them in
 * entrada_, cuts out whole frames with quorvel::Analisa and passes each command frame to Atende.
 * Atende applies the hang-up and mute faults and counts the frames served in atendidos_. Responde
 * then keeps or looks up a layout in memoria_ and builds the answer and the record line. Refusals
 * carry no record line.
 */
#include "simulator/impressora.h"

#include "quorvel/escapa.h"
#include "quorvel/protocolo.h"

namespace simulador {

namespace {

constexpr std::string_view kGrava = "*38|";     // command 38: keep this layout
constexpr std::string_view kConsulta = "?38|";  // the simulator's own: give back a bank's layout

// Both answers carry the command's own seq, so the host can pair each answer with its command.
std::string Aceite(unsigned char seq, std::string_view dados) {
  return quorvel::Monta(quorvel::kAceite, seq, dados);
}
std::string Recusa(unsigned char seq, std::string_view motivo) {
  return quorvel::Monta(quorvel::kRecusa, seq, motivo);
}

}  // namespace

std::string LinhaRegistro(std::string_view dados) {
  return quorvel::Escapa(dados) + '\n';
}

std::vector<Acao> Impressora::Recebe(std::string_view bytes) {
  std::vector<Acao> acoes;
  if (desligada_) return acoes;
  entrada_.append(bytes);
  size_t pos = 0;
  // The loop stops on an incomplete frame or after a hang-up. The erase below removes only the
  // consumed bytes, so a partial frame waits for the next call.
  while (pos < entrada_.size() && !desligada_) {
    const quorvel::Analise a = quorvel::Analisa(std::string_view(entrada_).substr(pos));
    if (a.estado == quorvel::Estado::Falta) break;
    pos += a.consumidos;
    if (a.quadro.tipo != quorvel::kComando) continue;  // garbage, or a host's answer frame
    if (a.estado == quorvel::Estado::Quebrado) {
      if (!Muda()) acoes.push_back({"", Recusa(a.quadro.seq, "CHK"), false});
      continue;
    }
    acoes.push_back(Atende(a.quadro.seq, a.quadro.dados));
  }
  entrada_.erase(0, pos);
  return acoes;
}

Acao Impressora::Atende(unsigned char seq, const std::string &dados) {
  // With desligaApos 2, the first two frames are answered and the third hangs up. Clearing
  // entrada_ drops whatever followed it.
  if (config_.falha == Falha::Desliga && atendidos_ == config_.desligaApos) {
    desligada_ = true;
    entrada_.clear();
    return {"", "", true};
  }
  // Muda is read before the count goes up. With silenciaApos 2, the first two frames see 0 and 1
  // and are answered, and the third sees 2 and goes unanswered.
  const bool muda = Muda();
  ++atendidos_;
  Acao acao = Responde(seq, dados);
  // A printer gone mute still takes and records what it is sent; nothing comes back.
  if (config_.falha == Falha::SilencioApos && muda) acao.resposta.clear();
  return acao;
}

bool Impressora::Muda() const {
  if (config_.falha == Falha::Silencio) return true;
  return config_.falha == Falha::SilencioApos && atendidos_ >= config_.silenciaApos;
}

Acao Impressora::Responde(unsigned char seq, const std::string &dados) {
  if (config_.falha == Falha::Recusa) return {"", Recusa(seq, "REC"), false};

  Acao acao;
  const std::string_view d = dados;
  if (d.starts_with(kGrava)) {
    const std::string leiaute(d.substr(kGrava.size()));
    const std::string banco = leiaute.substr(0, 3);
    // Replacing the layout of a bank already kept is allowed even when memory is full.
    if (!memoria_.contains(banco) && memoria_.size() >= kMaxBancos)
      return {"", Recusa(seq, "MEM"), false};
    memoria_[banco] = leiaute;
    acao.resposta = Aceite(seq, "OK");
  } else if (d.starts_with(kConsulta)) {
    const auto it = memoria_.find(std::string(d.substr(kConsulta.size())));
    if (it == memoria_.end()) return {"", Recusa(seq, "SEM"), false};
    // A layout is answered whole; an empty one as a single space, since an answer has bytes.
    acao.resposta = Aceite(seq, it->second.empty() ? " " : it->second);
  } else {
    return {"", Recusa(seq, "CMD"), false};
  }

  acao.registro = LinhaRegistro(dados);
  if (config_.falha == Falha::Silencio) acao.resposta.clear();
  // Flipping every bit of the last byte breaks the frame without changing its length.
  if (config_.falha == Falha::Quebra)
    acao.resposta.back() = static_cast<char>(acao.resposta.back() ^ 0xFF);
  return acao;
}

}  // namespace simulador
