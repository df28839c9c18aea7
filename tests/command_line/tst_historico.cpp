// --historico's parts: the log's last lines read in bounded memory with the bad ones counted,
// and the table of a log with loads of every status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <sstream>
#include <string>

#include "command_line/historico.h"
#include "loading/registro.h"
#include "tests/support/pasta_temporaria.h"

namespace {

// One load of every outcome that the log holds, oldest first: a line written before the log
// kept local times (UTC, "Z"), and one of each status.
const std::deque<std::string> kCargas = {
    R"j({"inicio":"2026-12-13T12:00:00Z","tipo":"Total","banco":"","porta":1,"enviados":5,"nao_confirmados":0,"status":0,"mensagem":"Alteração Concluída !!!"})j",
    R"j({"inicio":"2026-12-13T18:02:11-03:00","dispositivo":"/dev/ttyUSB0","tipo":"Parcial","banco":"001","enviados":1,"nao_confirmados":0,"status":0,"mensagem":"Alteração Concluída !!!"})j",
    R"j({"inicio":"2026-12-13T18:03:00-03:00","dispositivo":"/dev/ttyUSB0","tipo":"Total","banco":"","enviados":0,"nao_confirmados":0,"status":1,"mensagem":"Erro Ao Abrir a Porta: Com 1 a 9600 bit/s (ECFOpenSerial devolveu -6)"})j",
    R"j({"inicio":"2026-12-13T18:04:00-03:00","dispositivo":"/dev/ttyS0","tipo":"Total","banco":"","enviados":40,"nao_confirmados":2,"status":3,"mensagem":"O ECF não confirmou 2 de 40 comandos!!!"})j",
    R"j({"inicio":"2026-12-13T18:05:00-03:00","dispositivo":"/dev/ttyS0","tipo":"Parcial","banco":"999 banco sem linha","enviados":0,"nao_confirmados":0,"status":4,"mensagem":"Banco não encontrado no LEIAUTE.TXT!!!"})j",
    R"j({"inicio":"2026-12-13T18:06:00-03:00","dispositivo":"","tipo":"Total","banco":"","enviados":0,"nao_confirmados":0,"status":5,"mensagem":"carga recusada"})j",
    R"j({"inicio":"2026-12-13T18:07:00-03:00","dispositivo":"/dev/serial/by-id/usb-adaptador-if00","tipo":"Total","banco":"","enviados":16,"nao_confirmados":0,"status":130,"mensagem":"Carga interrompida pelo operador\u001b[2J depois de 16 de 40 comandos"})j",
};

}  // namespace

TEST(Historico, TabelaDeCargasDeCadaStatus) {
  const char *antes = std::getenv("TZ");
  const std::string tz = antes != nullptr ? antes : "";
  setenv("TZ", "<-03>3", 1);  // the machine's zone, for the line kept in UTC
  tzset();
  size_t ruins = 0;
  const std::string tabela = TabelaHistorico(kCargas, ruins);
  if (antes != nullptr)
    setenv("TZ", tz.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();

  EXPECT_EQ(ruins, 0u);
  // The device and load columns widen to their longest entries; numbers align right; an unknown
  // device is "-"; the UTC line is in the machine's local time; the control characters of a
  // message are shown escaped.
  EXPECT_EQ(tabela,
            "Data e hora          Dispositivo                           Carga                      "
            "  Enviados  Não conf.  Status  Mensagem\n"
            "2026-12-13 09:00:00  -                                     Total                      "
            "         5          0       0  Alteração Concluída !!!\n"
            "2026-12-13 18:02:11  /dev/ttyUSB0                          Parcial 001                "
            "         1          0       0  Alteração Concluída !!!\n"
            "2026-12-13 18:03:00  /dev/ttyUSB0                          Total                      "
            "         0          0       1  Erro Ao Abrir a Porta: Com 1 a 9600 bit/s "
            "(ECFOpenSerial devolveu -6)\n"
            "2026-12-13 18:04:00  /dev/ttyS0                            Total                      "
            "        40          2       3  O ECF não confirmou 2 de 40 comandos!!!\n"
            "2026-12-13 18:05:00  /dev/ttyS0                            Parcial 999 banco sem "
            "linha         0          0       4  Banco não encontrado no LEIAUTE.TXT!!!\n"
            "2026-12-13 18:06:00  -                                     Total                      "
            "         0          0       5  carga recusada\n"
            "2026-12-13 18:07:00  /dev/serial/by-id/usb-adaptador-if00  Total                      "
            "        16          0     130  Carga interrompida pelo operador\\x1b[2J depois de 16 "
            "de 40 comandos\n");
}

// The widths of the usual rows are those of the heading: a row of the common sizes lines up
// under it exactly.
TEST(Historico, LinhaComumAlinhaComOCabecalho) {
  size_t ruins = 0;
  const std::string tabela = TabelaHistorico({kCargas[1]}, ruins);
  EXPECT_EQ(
      tabela,
      "Data e hora          Dispositivo     Carga         Enviados  Não conf.  Status  Mensagem\n"
      "2026-12-13 18:02:11  /dev/ttyUSB0    Parcial 001          1          0       0  Alteração "
      "Concluída !!!\n");
}

// A line that is JSON but not what a load writes (a field of the wrong type, not an object) is
// left out of the table and counted.
TEST(Historico, CamposDeTipoErradoSaoContados) {
  size_t ruins = 0;
  const std::string tabela =
      TabelaHistorico({R"({"status":"zero","tipo":"Total"})", R"({"tipo":7})", kCargas[1]}, ruins);
  EXPECT_EQ(ruins, 2u);
  EXPECT_EQ(std::count(tabela.begin(), tabela.end(), '\n'), 2);
}

// The last N good lines, oldest first, as stored; every bad line of the file is counted: not
// JSON, JSON that is not an object, blank, longer than any load writes, and a last line cut
// short.
TEST(Historico, UltimasLinhasBoasEAsRuinsContadas) {
  PastaTemporaria pasta;
  std::string log;
  for (int i = 1; i <= 30; ++i) {
    log += R"({"n":)" + std::to_string(i) + "}\n";
    if (i == 3) log += "isto não é JSON\n";
    if (i == 10) log += "[1,2]\n";
    if (i == 20) log += "\n";
    if (i == 25) log += "{\"longa\":\"" + std::string(registro::kMaiorLinha, 'x') + "\"}\n";
  }
  log += R"({"n":31,"cortada)";
  pasta.Escreve("cargas.jsonl", log);
  const auto u = registro::UltimasLinhas(pasta / "cargas.jsonl", 3);
  EXPECT_TRUE(u.existe);
  EXPECT_EQ(u.linhas, (std::deque<std::string>{R"({"n":28})", R"({"n":29})", R"({"n":30})"}));
  EXPECT_EQ(u.ruins, 5u);

  const auto todas = registro::UltimasLinhas(pasta / "cargas.jsonl", 1000);
  ASSERT_EQ(todas.linhas.size(), 30u);
  EXPECT_EQ(todas.linhas.front(), R"({"n":1})");

  const auto nenhum = registro::UltimasLinhas(pasta / "nao-existe.jsonl", 3);
  EXPECT_FALSE(nenhum.existe);
  EXPECT_TRUE(nenhum.linhas.empty());
  EXPECT_THROW(registro::UltimasLinhas(pasta.Caminho(), 3), std::runtime_error);  // a folder
}

// What ExecutaHistorico prints on each output: the table or the lines; the count of bad lines
// and the absence of a log on standard error.
TEST(Historico, SaidasEStatus) {
  PastaTemporaria pasta;
  const std::string caminho = pasta / "cargas.jsonl";
  std::ostringstream saida, erros;
  EXPECT_EQ(ExecutaHistorico(caminho, 20, false, saida, erros), 0);
  EXPECT_EQ(saida.str(), "nenhuma carga registrada em " + caminho + "\n");
  EXPECT_EQ(erros.str(), "");

  std::ostringstream saidaJson, errosJson;
  EXPECT_EQ(ExecutaHistorico(caminho, 20, true, saidaJson, errosJson), 0);
  EXPECT_EQ(saidaJson.str(), "") << "standard output of --json holds JSON lines only";
  EXPECT_EQ(errosJson.str(), "nenhuma carga registrada em " + caminho + "\n");

  pasta.Escreve("cargas.jsonl", kCargas[1] + "\nlixo\n" + kCargas[3] + "\n");
  std::ostringstream linhas, avisos;
  EXPECT_EQ(ExecutaHistorico(caminho, 20, true, linhas, avisos), 0);
  EXPECT_EQ(linhas.str(), kCargas[1] + "\n" + kCargas[3] + "\n");
  EXPECT_EQ(avisos.str(),
            "leiaute-cheque: 1 linha ilegível do registro de cargas ignorada (" + caminho + ")\n");

  std::ostringstream nada, falha;
  EXPECT_EQ(ExecutaHistorico(pasta.Caminho(), 20, false, nada, falha), 1);
  EXPECT_NE(falha.str().find("não foi possível ler o registro de cargas"), std::string::npos)
      << falha.str();
}
