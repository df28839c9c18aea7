// The load run with a printer-link library that lacks its read function: no command can be
// confirmed, and the end message says so.
#include <gtest/gtest.h>

#include "loading/carga.h"
#include "tests/support/fake_quorvel/fake_quorvel.h"
#include "tests/support/pasta_temporaria.h"
#include "tests/support/vista_gravadora.h"

namespace {

TEST(CargaSemLeitura, NenhumComandoConfirmado) {
  teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
  teste::PastaTemporaria::EscreveLeiaute("001 A\r\n002 B\r\n");
  fake::Estado &ecf = fake::Fake();
  ecf.Reinicia();
  teste::AndamentoGravado vista;

  const carga::Resultado r = carga::CargaLeiaute(vista, carga::Tipo::Total, u"");

  EXPECT_EQ(ecf.De("ECFWriteSerial").size(), 2u);
  EXPECT_TRUE(ecf.De("ECFReadSerial").empty());
  ASSERT_FALSE(vista.operacoes.empty());
  EXPECT_EQ(vista.operacoes.back(),
            teste::Msg(u"O ECF não confirmou 2 de 2 comandos!!!", carga::Icone::Exclamacao));
  EXPECT_EQ(r.status, carga::NaoConfirmados);
  EXPECT_EQ(r.naoConfirmados, 2);
}

}  // namespace
