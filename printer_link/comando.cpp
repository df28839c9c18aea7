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

int16_t EnviaComando(std::string_view Linha) {
  std::string resposta(kTamanhoResposta, ' ');
  int16_t ultimo = 0;
  bool escrito = false;
  bool algumaLeitura = false;

  // From here on a step that fails is skipped and the next one runs: a printer-link failure
  // must neither stop the load run nor reach the operator as a crash. Only these steps do it.
  try {
    const size_t tamanho = Linha.size() + kPrefixo.size();
    if (tamanho > INT16_MAX) throw std::overflow_error("comando longo demais para o ECF");
    std::string quadro;
    quadro.reserve(tamanho);
    quadro.append(kPrefixo).append(Linha);
    ultimo = ecf::ECFWriteSerial(quadro, static_cast<int16_t>(tamanho), kTipo);
    escrito = true;
  } catch (const std::exception &) {
    // A write that cannot be made stores no result; the reads follow all the same.
  }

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
