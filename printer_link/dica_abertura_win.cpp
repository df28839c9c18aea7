/*
 * Gives the Windows wording of the open-failure hint in terms of COM ports and the Device Manager,
 * one sentence per failure kind, with Nenhuma and Outra sharing the last.
 */
#include <string>

#include "dica_abertura.h"

namespace ecf {

std::string DicaAbertura(Abertura::Falha falha, int32_t porta, const std::string &dispositivo) {
  const std::string com = "COM" + std::to_string(porta);
  switch (falha) {
    case Abertura::Falha::SemPermissao:
      return "Verifique se este usuário pode usar a porta " + com + ".";
    case Abertura::Falha::Ausente:
      return "Verifique o cabo e o adaptador USB-serial, e no Gerenciador de Dispositivos "
             "(Portas COM e LPT) se a porta é mesmo a " +
             com + ".";
    case Abertura::Falha::Ocupada:
      // Names the device the library reported, not the COMn built from porta.
      return "Outro programa está usando a porta " + dispositivo + ": feche-o e tente de novo.";
    case Abertura::Falha::Nenhuma:
    case Abertura::Falha::Outra:
      break;
  }
  return "Verifique no Gerenciador de Dispositivos se " + com + " é uma porta serial.";
}

}  // namespace ecf
