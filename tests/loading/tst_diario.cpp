// The journal's entry of a load: the fields made from its log line, and the line and user taken
// back from an entry's fields as the journal hands them over, whatever a forger put in them.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "loading/diario.h"
#include "loading/diario_envio.h"

namespace {

const char *const kLinha =
    R"({"tipo":"Total","banco":"","inicio":"2026-12-13T18:02:11-03:00","mensagem":"Alteração Concluída !!!","status":0,"enviados":2,"nao_confirmados":0})";

std::map<std::string, std::string> Entrada(const std::string &uid, const std::string &linha) {
  return {{"SYSLOG_IDENTIFIER", "leiaute-cheque"}, {"_UID", uid}, {"LEIAUTE_LINHA", linha}};
}

struct CasoEntrada {
  const char *nome;
  std::map<std::string, std::string> campos;
  std::optional<uint32_t> uid;  // nullopt: not a load's entry
};

const CasoEntrada kEntradas[] = {
    {"carga", Entrada("1000", kLinha), 1000},
    {"root", Entrada("0", kLinha), 0},
    {"maior_uid", Entrada("4294967294", kLinha), 4294967294U},
    // What a line says of its user is never taken for the sender: the journal's _UID is.
    {"linha_diz_ser_root",
     Entrada("1002", R"({"tipo":"Total","inicio":"x","mensagem":"m","status":0,"enviados":1,)"
                     R"("nao_confirmados":0,"usuario":"root","uid":0})"),
     1002},
    {"sem_uid", {{"SYSLOG_IDENTIFIER", "leiaute-cheque"}, {"LEIAUTE_LINHA", kLinha}}, {}},
    {"uid_vazio", Entrada("", kLinha), {}},
    {"uid_negativo", Entrada("-1", kLinha), {}},
    {"uid_com_letras", Entrada("1000x", kLinha), {}},
    {"uid_grande_demais", Entrada("4294967296", kLinha), {}},
    {"outro_programa",
     {{"SYSLOG_IDENTIFIER", "outro"}, {"_UID", "1000"}, {"LEIAUTE_LINHA", kLinha}},
     {}},
    {"sem_linha", {{"SYSLOG_IDENTIFIER", "leiaute-cheque"}, {"_UID", "1000"}}, {}},
    {"linha_nao_e_json", Entrada("1000", "Alteração Concluída !!!"), {}},
    {"linha_nao_e_carga", Entrada("1000", R"({"status":0})"), {}},
    {"comandos_de_outro_tipo",
     Entrada("1000", R"({"tipo":"Total","inicio":"x","mensagem":"m","status":"0","enviados":1,)"
                     R"("nao_confirmados":0})"),
     {}},
    {"aninhada_demais", Entrada("1000", std::string(100, '[') + std::string(100, ']')), {}},
};

class Entradas : public ::testing::TestWithParam<CasoEntrada> {};

TEST_P(Entradas, SoACargaComOUsuarioDoDiario) {
  const auto &caso = GetParam();
  const auto e = carga::diario::DeCampos(caso.campos);
  ASSERT_EQ(e.has_value(), caso.uid.has_value());
  if (!e) return;
  EXPECT_EQ(e->uid, *caso.uid);
  EXPECT_EQ(e->linha, caso.campos.at("LEIAUTE_LINHA"));
}

INSTANTIATE_TEST_SUITE_P(Tabela, Entradas, ::testing::ValuesIn(kEntradas),
                         [](const auto &caso) { return std::string(caso.param.nome); });

std::map<std::string, std::string> PorNome(const std::vector<std::string> &campos) {
  std::map<std::string, std::string> r;
  for (const auto &c : campos) {
    const size_t igual = c.find('=');
    EXPECT_NE(igual, std::string::npos) << c;
    EXPECT_TRUE(r.emplace(c.substr(0, igual), c.substr(igual + 1)).second) << "twice: " << c;
  }
  return r;
}

// The entry of a load carries its line whole (what --historico reads back), a sentence for
// journalctl, the priority of its outcome and one field for each fact of the line, under the
// journal's upper-case names; values keep any byte, line ends included.
TEST(Diario, CamposDaCarga) {
  nlohmann::json j = nlohmann::json::parse(kLinha);
  j["pasta"] = "/srv/loja\ncom quebra";
  j["dispositivo"] = "/dev/ttyUSB0";
  j["porta"] = 1;
  j["velocidade"] = 9600;
  j["rotulo"] = "rodada-7";
  const std::string texto = j.dump();
  const auto c = PorNome(carga::diario::Campos(j, texto));
  EXPECT_EQ(c.at("SYSLOG_IDENTIFIER"), "leiaute-cheque");
  EXPECT_EQ(c.at("PRIORITY"), "6");
  EXPECT_EQ(c.at("LEIAUTE_LINHA"), texto);
  EXPECT_EQ(c.at("LEIAUTE_STATUS"), "0");
  EXPECT_EQ(c.at("LEIAUTE_TIPO"), "Total");
  EXPECT_EQ(c.at("LEIAUTE_PASTA"), "/srv/loja\ncom quebra");
  EXPECT_EQ(c.at("LEIAUTE_DISPOSITIVO"), "/dev/ttyUSB0");
  EXPECT_EQ(c.at("LEIAUTE_ENVIADOS"), "2");
  EXPECT_EQ(c.at("LEIAUTE_NAO_CONFIRMADOS"), "0");
  EXPECT_EQ(c.at("LEIAUTE_ROTULO"), "rodada-7");
  EXPECT_EQ(c.at("LEIAUTE_VELOCIDADE"), "9600");
  for (const char *nome : {"LEIAUTE_BANCO", "LEIAUTE_SHA256", "LEIAUTE_PREVISTOS",
                           "LEIAUTE_BIBLIOTECA", "LEIAUTE_INICIO", "LEIAUTE_FIM", "LEIAUTE_ORIGEM",
                           "LEIAUTE_VERSAO", "LEIAUTE_MENSAGEM", "LEIAUTE_PORTA"})
    EXPECT_EQ(c.count(nome), 1U) << nome;
  for (const auto &[nome, valor] : c)
    EXPECT_EQ(nome.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"), std::string::npos)
        << nome;
  const std::string &m = c.at("MESSAGE");
  for (const char *parte :
       {"Carga Total", "/srv/loja", "/dev/ttyUSB0", "Alteração Concluída !!!", "status 0"})
    EXPECT_NE(m.find(parte), std::string::npos) << parte << " not in: " << m;

  // Read back as the journal would hand the fields over, the entry gives the same line.
  auto campos = c;
  campos["_UID"] = "1000";
  const auto e = carga::diario::DeCampos(campos);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->linha, texto);

  // A load that did not end well is a warning.
  j["status"] = 3;
  EXPECT_EQ(PorNome(carga::diario::Campos(j, j.dump())).at("PRIORITY"), "4");
}

}  // namespace
