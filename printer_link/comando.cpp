#include "printer_link/comando.h"

#include <exception>
#include <stdexcept>
#include <string>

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

}  // namespace

int16_t EnviaComando(std::string_view Linha, std::string *naoEscrito, bool *caiu) {
  // The write and the reads, with nothing of the program's own between them, take the library's
  // output aside once for all.
  const ecf::SaidaDaBiblioteca saida;
  std::string resposta(kTamanhoResposta, ' ');
  int16_t ultimo = 0;
  bool escrito = false;
  bool algumaLeitura = false;
  bool semLinha = false;  // the write or a read found the line gone
  std::string causa;

  // From here on a step that fails is skipped and the next one runs: a printer-link failure
  // must neither stop the load run nor reach the operator as a crash. Only these steps do it.
  try {
    const size_t tamanho = Linha.size() + kPrefixo.size();
    if (tamanho > INT16_MAX) {
      causa = "longa demais para um comando (" + std::to_string(tamanho) +
              " bytes com \"*38|\"; o máximo é 32767)";
      throw std::overflow_error(causa);
    }
    std::string quadro;
    quadro.reserve(tamanho);
    quadro.append(kPrefixo).append(Linha);
    const int16_t escrita = ECFWriteSerial(quadro, static_cast<int16_t>(tamanho), kTipo);
    if (Caiu(escrita)) {
      // Nothing went out: the command is not counted as sent.
      semLinha = true;
      causa = "a ligação caiu (ECFWriteSerial devolveu " + std::to_string(escrita) + ")";
    } else {
      ultimo = escrita;
      escrito = true;
    }
  } catch (const std::exception &falha) {
    // A write that cannot be made stores no result; the reads follow all the same.
    if (causa.empty()) {
      const std::string motivo = falha.what();
      causa = motivo.find("não encontrada") != std::string::npos
                  ? "a biblioteca não tem ECFWriteSerial (" + motivo + ")"
                  : "ECFWriteSerial não pôde ser chamada (" + motivo + ")";
    }
  }
  if (naoEscrito != nullptr) *naoEscrito = escrito ? std::string() : causa;

  auto le = [&] {
    try {
      ultimo = ECFReadSerial(resposta, kTamanhoResposta, kTipo);
      algumaLeitura = true;
      semLinha = semLinha || Caiu(ultimo);
    } catch (const std::exception &) {
      // A read that cannot be made stores nothing and still counts.
    }
  };

  // A line found gone at the write has no answer to wait for.
  if (!semLinha) {
    le();
    if (ultimo == 0)
      for (int contador = 0; contador != kLeiturasAposPrimeira && ultimo == 0; ++contador) le();
  }

  if (caiu != nullptr) *caiu = semLinha;
  // Only an answer read after this command's own write confirms it: without that write, what
  // the reads find can only belong to an earlier command. A write's result alone confirms
  // nothing either.
  return escrito && algumaLeitura ? ultimo : static_cast<int16_t>(0);
}

}  // namespace ecf
