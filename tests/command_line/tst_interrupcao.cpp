// A signal during a load from the command line, against the stand-in library and a slow
// simulated printer: the load stops after the command in flight, closes the link, and ends
// with 128 + the signal. The fake library sits in front of the stand-in to record the calls.
#include <gtest/gtest.h>

#include <csignal>
#include <nlohmann/json.hpp>

#include "tests/fake_quorvel/fake_quorvel.h"
#include "tests/support/pasta_temporaria.h"
#include "tests/support/processo.h"
#include "tests/support/simulador.h"

namespace {

const std::vector<std::string> kLayouts = {"001 PRIMEIRO", "002 SEGUNDO", "003 TERCEIRO",
                                           "004 QUARTO",   "005 QUINTO",  "006 SEXTO"};

struct Caso {
  int sinal;
  int status;
};

void PrintTo(const Caso &c, std::ostream *os) {
  *os << "signal " << c.sinal;
}

class Interrupcao : public ::testing::TestWithParam<Caso> {};

TEST_P(Interrupcao, ParaDepoisDoComandoEmCurso) {
  const Caso c = GetParam();
  // Each answer takes 400 ms, longer than one read's wait: every command spans reads, so the
  // signal lands while the library waits in poll.
  Simulador sim({"--delay", "400"});
  PastaTemporaria pasta;
  std::string leiaute;
  for (const auto &l : kLayouts) leiaute += l + "\r\n";
  pasta.Escreve("LEIAUTE.TXT", leiaute);

  std::map<std::string, std::string> ambiente = {
      {"PATH", "/usr/bin:/bin"},
      {"HOME", pasta / "casa"},
      {"XDG_STATE_HOME", pasta / "estado"},
      {"LD_LIBRARY_PATH", FAKE_PASTA},
      {"FAKE_QUORVEL_REPASSA", QUORVEL_SO},
      {"FAKE_QUORVEL_REGISTRO", pasta / "chamadas.txt"},
      {"QUORVEL_COM1", sim.Dispositivo()},
  };
  for (const char *nome : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char *v = std::getenv(nome)) ambiente[nome] = v;

  Processo p(LEIAUTE_CHEQUE, {"--total", "--porta", "1", "--velocidade", "9600", "--json"},
             ambiente, pasta.Caminho().string());
  ASSERT_TRUE(p.EsperaErros(
      [](const std::string &e) { return e.find("Banco 001: confirmado\n") != std::string::npos; },
      std::chrono::seconds(30)));
  p.Sinal(c.sinal);
  const Saida s = p.Termina();

  EXPECT_EQ(s.sinal, 0);
  EXPECT_EQ(s.status, c.status) << s.erros;
  const auto j = nlohmann::json::parse(s.saida);
  const size_t enviados = j["enviados"].get<size_t>();
  EXPECT_GE(enviados, 1u);
  EXPECT_LT(enviados, kLayouts.size());  // it did stop
  EXPECT_EQ(j["status"], c.status);
  EXPECT_NE(s.erros.find("depois de " + std::to_string(enviados) + " comandos enviados"),
            std::string::npos)
      << s.erros;
  // The command in flight was finished, not cut short: every command sent was confirmed.
  EXPECT_EQ(j["nao_confirmados"], 0);

  // The printer got exactly the whole commands that the program says it sent.
  std::vector<std::string> esperadas;
  for (size_t i = 0; i < enviados; ++i) esperadas.push_back("*38|" + kLayouts[i]);
  EXPECT_EQ(sim.Linhas(), esperadas);

  // The link was closed at the end, after the last write.
  const auto chamadas = fake::LeRegistro(pasta / "chamadas.txt");
  ASSERT_FALSE(chamadas.empty());
  EXPECT_EQ(chamadas.back().funcao, "ECFCloseSerial");
  size_t escritas = 0;
  for (const auto &ch : chamadas) escritas += ch.funcao == "ECFWriteSerial" ? 1 : 0;
  EXPECT_EQ(escritas, enviados);

  // The interrupted run is in the log with its status.
  const auto linha = nlohmann::json::parse(pasta.Le("estado/leiaute-cheque/cargas.jsonl"));
  EXPECT_EQ(linha["status"], c.status);
  EXPECT_EQ(linha["enviados"], enviados);
}

INSTANTIATE_TEST_SUITE_P(Sinais, Interrupcao,
                         ::testing::Values(Caso{SIGINT, 130}, Caso{SIGTERM, 143}),
                         [](const auto &info) {
                           return std::string(info.param.sinal == SIGINT ? "SIGINT" : "SIGTERM");
                         });

}  // namespace
