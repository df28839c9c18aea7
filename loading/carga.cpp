#include "loading/carga.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "loading/leiaute.h"
#include "printer_link/comando.h"

namespace {

// Every line counts as this many bytes of the file in a total load's progress estimate.
constexpr int32_t kBytesPorLinha = 65;

const std::u16string kRotuloBanco = u"Alteração do Banco: ";

std::u16string Numero(int n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());  // digits only: ASCII widens unchanged
}

}  // namespace

void CargaLeiaute(vista::OperacoesVista &vista, const std::u16string &TipoCarga,
                  const std::u16string &Banco) {
  using vista::Icone;
  using vista::Rotulo;

  const int16_t n = TamanhoLeiaute();
  const float nf = static_cast<float>(n);  // exact: n fits 16 bits
  vista.DefineMaxProgresso(nf);
  int32_t estimativa = 0;

  // The destructor closes the file when a failure leaves the loop; the normal ways out close it
  // with Fecha below, before the end message waits for the operator.
  LeitorLeiaute leitor(LeitorLeiaute::Uso::Carga);
  const bool total = TipoCarga == u"Total";
  const std::u16string chave = Banco.substr(0, 3);
  int enviados = 0;
  int naoConfirmados = 0;
  bool achou = false;

  auto envia = [&](const LinhaLeiaute &linha) {
    ++enviados;
    const int16_t resultado = EnviaComando(linha.Bytes);
    if (resultado <= 0) ++naoConfirmados;
    vista.ComandoEnviado(linha.Codigo, resultado);
  };

  // A file that grew past the limit during the run ends it; what was sent stays sent, and the
  // operator is told how much that was.
  auto proxima = [&] {
    try {
      return leitor.ProximaLinha();
    } catch (const std::overflow_error &e) {
      throw std::overflow_error(
          std::string(e.what()) + " (" + std::to_string(enviados) +
          (enviados == 1 ? " comando já enviado)" : " comandos já enviados)"));
    }
  };

  while (auto linha = proxima()) {
    if (total) {
      estimativa += kBytesPorLinha;
      vista.DefineCaption(Rotulo::Lbl_Banco, kRotuloBanco + linha->Codigo);
      envia(*linha);
      vista.DefineValueProgresso(static_cast<float>(std::min<int32_t>(estimativa, n)));
    } else if (linha->Codigo == chave) {
      achou = true;
      vista.DefineValueProgresso(nf / 4.0f);
      vista.DefineCaption(Rotulo::Lbl_Banco, kRotuloBanco + Banco);
      vista.DefineValueProgresso(nf / 3.0f);
      envia(*linha);
      vista.DefineValueProgresso(nf);
      break;  // the rest of the file is not read
    }
  }
  leitor.Fecha();

  // The end message never reports a failure as success.
  if (!total && !achou)
    vista.MsgBox(u"Banco não encontrado no LEIAUTE.TXT!!!", Icone::Exclamacao);
  else if (naoConfirmados > 0)
    vista.MsgBox(u"O ECF não confirmou " + Numero(naoConfirmados) + u" de " + Numero(enviados) +
                     u" comandos!!!",
                 Icone::Exclamacao);
  else
    vista.MsgBox(u"Alteração Concluída !!!", Icone::Informacao);
}
