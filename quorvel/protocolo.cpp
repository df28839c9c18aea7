#include "quorvel/protocolo.h"

#include <array>

namespace quorvel {

namespace {

// The CRC-8 (polynomial 0x07) of each byte value alone, worked out bit by bit at compile time:
// a frame then costs one look-up a byte instead of eight shifts.
constexpr std::array<uint8_t, 256> TabelaCrc() {
  std::array<uint8_t, 256> tabela{};
  for (unsigned valor = 0; valor != 256; ++valor) {
    auto crc = static_cast<uint8_t>(valor);
    for (int i = 0; i < 8; ++i)
      crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    tabela[valor] = crc;
  }
  return tabela;
}

constexpr std::array<uint8_t, 256> kTabelaCrc = TabelaCrc();

}  // namespace

uint8_t Verificacao(std::string_view bytes) {
  uint8_t crc = 0;
  for (unsigned char b : bytes) crc = kTabelaCrc[crc ^ b];
  return crc;
}

std::string Monta(uint8_t tipo, uint8_t seq, std::string_view dados) {
  if (dados.size() > kMaxDados) dados = dados.substr(0, kMaxDados);
  std::string q;
  q.reserve(kCabecalho + dados.size() + 1);
  q.push_back(static_cast<char>(kInicio));
  q.push_back(static_cast<char>(tipo));
  q.push_back(static_cast<char>(seq));
  q.push_back(static_cast<char>(dados.size() >> 8));
  q.push_back(static_cast<char>(dados.size() & 0xFF));
  q.append(dados);
  q.push_back(static_cast<char>(Verificacao(std::string_view(q).substr(1))));
  return q;
}

namespace {

bool TipoConhecido(uint8_t t) {
  return t == kComando || t == kAceite || t == kRecusa;
}

uint8_t Byte(std::string_view s, size_t i) {
  return static_cast<uint8_t>(s[i]);
}

// Garbage runs up to the next byte that could start a frame (never less than one byte).
Analise Lixo(std::string_view entrada) {
  size_t proximo = entrada.find(static_cast<char>(kInicio), 1);
  return {Estado::Lixo, proximo == std::string_view::npos ? entrada.size() : proximo, {}};
}

}  // namespace

Analise Analisa(std::string_view entrada) {
  if (entrada.empty()) return {};
  if (Byte(entrada, 0) != kInicio) return Lixo(entrada);
  // Reject a false start as early as its bytes allow, so that one stray start byte cannot
  // hold back the frames behind it for long.
  if (entrada.size() >= 2 && !TipoConhecido(Byte(entrada, 1))) return Lixo(entrada);
  if (entrada.size() < kCabecalho) return {};
  const size_t tamanho = size_t{Byte(entrada, 3)} << 8 | Byte(entrada, 4);
  if (tamanho > kMaxDados) return Lixo(entrada);
  const size_t total = kCabecalho + tamanho + 1;
  if (entrada.size() < total) return {};

  Analise a;
  a.consumidos = total;
  a.quadro.tipo = Byte(entrada, 1);
  a.quadro.seq = Byte(entrada, 2);
  a.quadro.dados.assign(entrada.substr(kCabecalho, tamanho));
  a.estado = Verificacao(entrada.substr(1, total - 2)) == Byte(entrada, total - 1)
                 ? Estado::Inteiro
                 : Estado::Quebrado;
  return a;
}

Resposta ExaminaResposta(std::string_view entrada, uint8_t seq) {
  Resposta r;
  while (r.consumidos < entrada.size()) {
    const Analise a = Analisa(entrada.substr(r.consumidos));
    switch (a.estado) {
      case Estado::Falta:
        return r;
      case Estado::Lixo:
        r.lixo = true;
        r.consumidos += a.consumidos;
        break;
      case Estado::Quebrado:
        r.consumidos += a.consumidos;
        r.veredito = Veredito::Quebrada;
        return r;
      case Estado::Inteiro:
        r.consumidos += a.consumidos;
        if (a.quadro.tipo == kComando || a.quadro.seq != seq) break;  // not an answer to seq
        r.veredito = a.quadro.tipo == kAceite ? Veredito::Aceite : Veredito::Recusa;
        r.dados = a.quadro.dados;
        return r;
    }
  }
  return r;
}

}  // namespace quorvel
