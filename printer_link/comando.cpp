#include "printer_link/comando.h"

#include <exception>
#include <string>
#include <string_view>

#include "printer_link/ligacao.h"

namespace ecf {

namespace {

constexpr std::string_view kPrefixo = "*38|";
constexpr char16_t kTipo[] = u"Serial";
constexpr int32_t kTamanhoResposta = 1024;
constexpr int kLeiturasAposPrimeira = 10;

// The stand-in's codes for a line that is gone: an I/O error of the system, a hang-up.
constexpr int16_t kErroEs = -10;
constexpr int16_t kDesligado = -11;

bool Caiu(int16_t codigo) {
  return codigo == kErroEs || codigo == kDesligado;
}

// The write of one frame: made, or why not.
struct Escrita {
  bool escrito = false;
  bool caiu = false;      // the line was found gone
  int16_t resultado = 0;  // the write's result, when it was made
  std::string causa;      // why it was not made
};

// Writes "*38|" and the line once. Nothing is thrown: a frame too long, a library or function
// that cannot be called and a line that is gone each come back as the cause.
Escrita Escreve(std::string_view Linha) {
  Escrita e;
  const size_t tamanho = Linha.size() + kPrefixo.size();
  if (tamanho > INT16_MAX) {
    e.causa = "longa demais para um comando (" + std::to_string(tamanho) +
              " bytes com \"*38|\"; o máximo é 32767)";
    return e;
  }
  std::string quadro;
  quadro.reserve(tamanho);
  quadro.append(kPrefixo).append(Linha);
  try {
    const int16_t escrita = ECFWriteSerial(quadro, static_cast<int16_t>(tamanho), kTipo);
    if (Caiu(escrita)) {
      // Nothing went out: the command is not counted as sent.
      e.caiu = true;
      e.causa = "a ligação caiu (ECFWriteSerial devolveu " + std::to_string(escrita) + ")";
      return e;
    }
    e.resultado = escrita;
    e.escrito = true;
  } catch (const ErroLigacao &falha) {
    e.causa = falha.Causa() == FalhaChamada::SemFuncao
                  ? "a biblioteca não tem ECFWriteSerial (" + std::string(falha.what()) + ")"
                  : "ECFWriteSerial não pôde ser chamada (" + std::string(falha.what()) + ")";
  } catch (const std::exception &falha) {
    e.causa = "ECFWriteSerial não pôde ser chamada (" + std::string(falha.what()) + ")";
  }
  return e;
}

// The reads of the answer: until one gives a non-zero result, eleven at most. `ultimo` starts
// as the write's result, which a read that cannot be made leaves in place.
struct Leituras {
  int16_t ultimo = 0;
  bool alguma = false;  // at least one read was made
  bool caiu = false;    // a read found the line gone
};

Leituras Le(int16_t ultimo) {
  Leituras l{ultimo};
  std::string resposta(kTamanhoResposta, ' ');
  auto le = [&] {
    try {
      l.ultimo = ECFReadSerial(resposta, kTamanhoResposta, kTipo);
      l.alguma = true;
      l.caiu = l.caiu || Caiu(l.ultimo);
    } catch (const std::exception &) {
      // A read that cannot be made stores nothing and still counts.
    }
  };
  le();
  if (l.ultimo == 0)
    for (int contador = 0; contador != kLeiturasAposPrimeira && l.ultimo == 0; ++contador) le();
  return l;
}

}  // namespace

int16_t EnviaComando(std::string_view Linha, std::string *naoEscrito, bool *caiu) {
  // The write and the reads, with nothing of the program's own between them, take the library's
  // output aside once for all.
  const ecf::SaidaDaBiblioteca saida;
  // From here on a step that fails is skipped and the next one runs: a printer-link failure
  // must neither stop the load run nor reach the operator as a crash.
  const Escrita escrita = Escreve(Linha);
  if (naoEscrito != nullptr) *naoEscrito = escrita.escrito ? std::string() : escrita.causa;
  // A line found gone at the write has no answer to wait for.
  const Leituras leituras = escrita.caiu ? Leituras{} : Le(escrita.resultado);
  if (caiu != nullptr) *caiu = escrita.caiu || leituras.caiu;
  // Only an answer read after this command's own write confirms it: without that write, what
  // the reads find can only belong to an earlier command. A write's result alone confirms
  // nothing either.
  return escrita.escrito && leituras.alguma ? leituras.ultimo : static_cast<int16_t>(0);
}

}  // namespace ecf
