// The stand-in's wire format, shared by the stand-in (quorvel/) and the simulated printer
// (simulator/). Pure functions over bytes: no I/O, no clock, no global state, so that they can
// be fuzzed and tested alone. README.md beside this file describes the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

constexpr uint8_t kInicio = 0x02;    // first byte of every frame
constexpr uint8_t kComando = 'C';    // host to printer: one command
constexpr uint8_t kAceite = 0x06;    // printer to host: command acknowledged
constexpr uint8_t kRecusa = 0x15;    // printer to host: command refused
constexpr size_t kCabecalho = 5;     // start, kind, sequence, length (2 bytes, big-endian)
constexpr size_t kMaxDados = 32767;  // the largest length a caller can hand the library
constexpr size_t kMaxQuadro = kCabecalho + kMaxDados + 1;

// CRC-8 (polynomial 0x07, initial value 0) of `bytes`.
uint8_t Verificacao(std::string_view bytes);

// The frame carrying `dados` (at most kMaxDados bytes; longer data is cut there).
std::string Monta(uint8_t tipo, uint8_t seq, std::string_view dados);

struct Quadro {
  uint8_t tipo = 0;
  uint8_t seq = 0;
  std::string dados;
};

enum class Estado {
  Falta,     // the bytes so far may start a frame: wait for more (consumidos is 0)
  Inteiro,   // a whole, well-checked frame
  Quebrado,  // a whole frame by its length whose check byte is wrong (tipo and seq as read)
  Lixo,      // bytes that cannot start a frame
};

struct Analise {
  Estado estado = Estado::Falta;
  size_t consumidos = 0;  // bytes at the front of the input that this result accounts for
  Quadro quadro;          // filled for Inteiro and (as read) for Quebrado
};

// Looks at the front of `entrada`. Never needs more than kMaxQuadro bytes to decide, so a
// reader that drops `consumidos` bytes after each call holds bounded memory whatever arrives.
Analise Analisa(std::string_view entrada);

// What the host makes of the bytes received while it waits for the answer to frame `seq`.
enum class Veredito {
  Falta,     // no answer to `seq` yet
  Aceite,    // acknowledged; `dados` holds the answer
  Recusa,    // refused; `dados` holds the printer's reason
  Quebrada,  // a whole frame arrived broken
};

struct Resposta {
  Veredito veredito = Veredito::Falta;
  size_t consumidos = 0;  // bytes to drop from the front of the input
  bool lixo = false;      // bytes that were not frames were dropped on the way
  std::string dados;
};

// Drops garbage and answers to earlier frames (another sequence number, or a command frame
// echoed back) and stops at the first answer to `seq`, a broken frame or the end of the input.
Resposta ExaminaResposta(std::string_view entrada, uint8_t seq);

}  // namespace quorvel
