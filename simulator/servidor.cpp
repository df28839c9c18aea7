#include "simulator/servidor.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "falha.h"

namespace simulador {

Servidor::Servidor(Config config, Ritmo ritmo, Linha linha, Relogio &relogio, Registra registra)
    : impressora_(config),
      linha_(std::move(linha)),
      relogio_(relogio),
      registra_(std::move(registra)),
      atraso_(ritmo.atraso),
      porByte_(ritmo.baud > 0 ? std::chrono::nanoseconds(10'000'000'000LL / ritmo.baud)
                              : std::chrono::nanoseconds(0)) {}

Servidor::~Servidor() {
  Fecha(linha_);
}

void Servidor::Passo() {
  const Instante agora = relogio_.Agora();
  Entrega(agora);
  if (linha_.fd >= 0) Escreve();
  if (impressora_.TemParcial() && agora - ultimaChegada_ >= kSilencioParcial)
    impressora_.DescartaParcial();
  Espera(agora);
}

// Hands the printer bytes whose last one reaches it, on the paced line, at `quando`; its
// answers are due when their own last byte would reach the host. One timed wait per exchange,
// not two: the answer's time is known as soon as the frame is.
void Servidor::Processa(Instante quando, std::string_view bytes) {
  ultimaChegada_ = quando;
  for (Acao &a : impressora_.Recebe(bytes)) {
    if (!a.registro.empty() && registra_) registra_(a.registro);
    if (a.desliga) {
      Fecha(linha_);
      saidas_.clear();
      agendados_ = 0;
      pendente_.clear();
      return;
    }
    if (a.resposta.empty()) continue;
    if (agendados_ + pendente_.size() + a.resposta.size() > kMaxRetido) continue;
    agendados_ += a.resposta.size();
    const Instante pronta =
        std::max(saidaLivre_, quando + atraso_) + porByte_ * static_cast<long>(a.resposta.size());
    saidaLivre_ = pronta;
    saidas_.push_back({pronta, std::move(a.resposta)});
  }
}

// Moves the answers whose time is over to the bytes to write.
void Servidor::Entrega(Instante agora) {
  while (!saidas_.empty() && saidas_.front().quando <= agora) {
    // Held already within the bound: moving an answer keeps the sum the same.
    agendados_ -= saidas_.front().bytes.size();
    pendente_ += saidas_.front().bytes;
    saidas_.pop_front();
  }
}

void Servidor::Escreve() {
  while (!pendente_.empty()) {
    const ssize_t n = write(linha_.fd, pendente_.data(), pendente_.size());
    if (n > 0) {
      pendente_.erase(0, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      return;
    } else {
      // No peer (EIO): what it would have read is lost, as on a line with nobody on it.
      pendente_.clear();
      linhaMuda_ = true;
      return;
    }
  }
}

void Servidor::Le(Instante agora) {
  char bloco[4096];
  const ssize_t n = read(linha_.fd, bloco, sizeof bloco);
  if (n > 0) {
    const Instante fim = std::max(entradaLivre_, agora) + porByte_ * n;
    entradaLivre_ = fim;
    Processa(fim, std::string_view(bloco, static_cast<size_t>(n)));
  } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
    linhaMuda_ = true;  // ready with no bytes: nobody on the other end for now
  }
}

void Servidor::Espera(Instante agora) {
  std::optional<Instante> prazo;
  auto cedo = [&](Instante t) { prazo = prazo ? std::min(*prazo, t) : t; };
  if (!saidas_.empty()) cedo(saidas_.front().quando);
  if (impressora_.TemParcial()) cedo(ultimaChegada_ + kSilencioParcial);

  int fd = -1;
  short eventos = 0;
  if (linha_.fd >= 0) {
    if (linhaMuda_) {
      // Looked again after a short wait rather than spun on: a hung-up fd is always ready.
      cedo(agora + kEsperaLinha);
      linhaMuda_ = false;
    } else {
      const Instante adiante = entradaLivre_ - porByte_ * kBufferLinha;
      const bool cabe = adiante <= agora;
      if (!cabe) cedo(adiante);
      fd = linha_.fd;
      eventos = static_cast<short>((cabe ? POLLIN : 0) | (pendente_.empty() ? 0 : POLLOUT));
    }
  }
  const short vistos = relogio_.Espera(fd, eventos, prazo);
  if (vistos & POLLIN)
    Le(relogio_.Agora());
  else if (vistos & (POLLHUP | POLLERR))
    linhaMuda_ = true;
  if (vistos & POLLNVAL) Falhou("linha");
}

}  // namespace simulador
