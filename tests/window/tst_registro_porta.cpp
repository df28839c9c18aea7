// What the load log names as the port and speed of a window's load after a good open on one
// port and a failed open on another: the last open that succeeded (Form1's portaAberta and
// velocidadeAberta), never the port that failed to open nor the options chosen since. The
// failed open is said on the window ("Erro Ao Abrir a Porta"), and the log's commands tell
// what the link did with them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/fake_quorvel/fake_quorvel.h"
#include "tests/support/pasta_temporaria.h"
#include "tests/window/toolkit_gravado.h"
#include "window/form1.h"

namespace {

using form1::Controle;

TEST(RegistroDaJanela, PortaDaUltimaAberturaBoaDepoisDeUmaQueFalhou) {
  teste::PastaTemporaria pasta{"janela", teste::Atual::Sim};
  teste::PastaTemporaria::EscreveLeiaute("001 AAA\r\n002 BBB\r\n");
  // A log of this test's own: the folder's other tests, run at the same time, log their loads
  // in the folder the build gives them all.
  setenv("XDG_STATE_HOME", (pasta.Caminho() / "estado").c_str(), 1);
  const std::filesystem::path log = pasta.Caminho() / "estado/leiaute-cheque/cargas.jsonl";
  fake::Estado &ecf = fake::Fake();
  ecf.Reinicia();
  ecf.resultados["ECFOpenSerial"] = {0, -4};  // Com 2 opens, Com 3 does not

  teste::ToolkitGravado toolkit;
  form1::Form1 f(toolkit);
  f.Click(Controle::Opt_Com2);
  f.Click(Controle::Opt_Velo_2);
  f.Click(Controle::Cmd_Abre);
  f.Click(Controle::Opt_Com3);
  f.Click(Controle::Opt_Velo_3);
  f.Click(Controle::Cmd_Abre);
  ASSERT_EQ(f.RetornoAbre, -4);
  toolkit.optTotal = true;
  f.Click(Controle::Cmd_Enviar);

  const auto aberturas = ecf.De("ECFOpenSerial");
  ASSERT_EQ(aberturas.size(), 2u);
  EXPECT_EQ(aberturas[1].numeros.at(0), 3);  // the second open was asked for Com 3
  std::ifstream f_log(log);
  std::vector<nlohmann::json> linhas;
  for (std::string l; std::getline(f_log, l);) linhas.push_back(nlohmann::json::parse(l));
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0]["porta"], 2);
  EXPECT_EQ(linhas[0]["velocidade"], 19200);
  EXPECT_EQ(linhas[0]["origem"], "janela");
}

}  // namespace
