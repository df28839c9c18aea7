#include <string>

#include "dica_abertura.h"

namespace ecf {

std::string DicaAbertura(Abertura::Falha falha, int32_t porta, const std::string &dispositivo) {
  const std::string variavel = "QUORVEL_COM" + std::to_string(porta);
  switch (falha) {
    case Abertura::Falha::SemPermissao:
      return "Ponha o usuário no grupo que pode usar as portas seriais (no Debian, dialout: "
             "sudo adduser $USER dialout) e entre de novo na sessão, para que o grupo valha.";
    case Abertura::Falha::Ausente:
      return "Verifique o cabo e o adaptador USB-serial (ligado e reconhecido: ls /dev/ttyUSB* "
             "/dev/ttyS*) e se " +
             variavel + " indica o dispositivo certo (sem ela, Com " + std::to_string(porta) +
             " é /dev/ttyS" + std::to_string(porta - 1) + ").";
    case Abertura::Falha::Ocupada:
      return "Outro programa está usando a porta: feche-o (fuser -v " + dispositivo +
             " mostra qual) e tente de novo.";
    case Abertura::Falha::Nenhuma:
    case Abertura::Falha::Outra:
      break;
  }
  return "Verifique se " + variavel + " indica uma porta serial.";
}

}  // namespace ecf
