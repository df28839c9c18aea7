#include "printer_link/comando.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "printer_link/ligacao.h"

namespace {

constexpr std::string_view kPrefixo = "*38|";
constexpr char16_t kTipo[] = u"Serial";
constexpr int32_t kTamanhoResposta = 1024;
constexpr int kLeiturasAposPrimeira = 10;

}  // namespace

int16_t EnviaComando(std::string_view Linha, std::string *naoEscrito) {
  std::string resposta(kTamanhoResposta, ' ');
  int16_t ultimo = 0;
  bool escrito = false;
  bool algumaLeitura = false;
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
    ultimo = ecf::ECFWriteSerial(quadro, static_cast<int16_t>(tamanho), kTipo);
    escrito = true;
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
      ultimo = ecf::ECFReadSerial(resposta, kTamanhoResposta, kTipo);
      algumaLeitura = true;
    } catch (const std::exception &) {
      // A read that cannot be made stores nothing and still counts.
    }
  };

  le();
  if (ultimo == 0)
    for (int contador = 0; contador != kLeiturasAposPrimeira && ultimo == 0; ++contador) le();

  // Only an answer read after this command's own write confirms it: without that write, what
  // the reads find can only belong to an earlier command. A write's result alone confirms
  // nothing either.
  return escrito && algumaLeitura ? ultimo : static_cast<int16_t>(0);
}
