/*
 * Opens and closes the printer link through the wrappers in ligacao.h, and words a failed open for
 * the operator: port, speed and the library's code. When the library reports the last open
 * (UltimaAbertura) as failed, it adds the failure's kind, the device, the system's reason and
 * DicaAbertura's advice, so it should be built before any later open.
 */
#include "printer_link/porta.h"

#include "dica_abertura.h"
#include "printer_link/ligacao.h"

namespace ecf {

int16_t AbrePorta(int32_t porta, int32_t velocidade) {
  return ECFOpenSerial(porta, velocidade, 10, 1, 1, u"serial");
}

std::string MensagemFalhaAbertura(int32_t porta, int32_t velocidade, int16_t retorno) {
  std::string texto = "Erro Ao Abrir a Porta: Com " + std::to_string(porta) + " a " +
                      std::to_string(velocidade) + " bit/s (ECFOpenSerial devolveu " +
                      std::to_string(retorno) + ")";
  const auto abertura = UltimaAbertura();
  // A library without the account (a vendor's), or one that says the open went well.
  if (!abertura || abertura->falha == Abertura::Falha::Nenhuma) return texto;
  const std::string &dispositivo = abertura->dispositivo;
  // Arguments refused before any device was named leave it empty, so the text says "a porta".
  const std::string nome = dispositivo.empty() ? "a porta" : dispositivo;
  texto += ": ";
  switch (abertura->falha) {
    case Abertura::Falha::SemPermissao:
      texto += "sem permissão para abrir " + nome;
      break;
    case Abertura::Falha::Ausente:
      texto += dispositivo.empty() ? "a porta não existe" : dispositivo + " não existe";
      break;
    case Abertura::Falha::Ocupada:
      texto += nome + " está em uso por outro programa";
      break;
    case Abertura::Falha::Nenhuma:
    case Abertura::Falha::Outra:
      texto += "não foi possível abrir " + nome;
      break;
  }
  if (!abertura->motivo.empty()) texto += " (" + abertura->motivo + ")";
  return texto + ". " + DicaAbertura(abertura->falha, porta, dispositivo);
}

void FechaPorta() {
  ECFCloseSerial();
}

}  // namespace ecf
