// --historico's parts: the log's last lines read in bounded memory with the bad ones counted,
// the one test of which lines are loads, the times as read, the order of the rows, the widths of
// the columns, and the table of a log with loads of every status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "command_line/historico.h"
#include "loading/registro.h"
#include "tests/support/pasta_temporaria.h"

using linha_comando::ExecutaHistorico;
using linha_comando::OrdenaPorInicio;
using linha_comando::TabelaHistorico;

namespace {

// One load of every outcome that the log holds, oldest first: a line written before the log
// kept local times (UTC, "Z"), its folder and checksum, and one of each status.
const std::deque<std::string> kCargas = {
    R"j({"inicio":"2026-12-13T12:00:00Z","tipo":"Total","banco":"","porta":1,"enviados":5,"nao_confirmados":0,"status":0,"mensagem":"Alteração Concluída !!!"})j",
    R"j({"inicio":"2026-12-13T18:02:11-03:00","dispositivo":"/dev/ttyUSB0","pasta":"/srv/lojas","sha256":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08","tipo":"Parcial","banco":"001","enviados":1,"nao_confirmados":0,"status":0,"mensagem":"Alteração Concluída !!!"})j",
    R"j({"inicio":"2026-12-13T18:03:00-03:00","dispositivo":"/dev/ttyUSB0","pasta":"/srv/lojas","tipo":"Total","banco":"","enviados":0,"nao_confirmados":0,"status":1,"mensagem":"Erro Ao Abrir a Porta: Com 1 a 9600 bit/s (ECFOpenSerial devolveu -6)"})j",
    R"j({"inicio":"2026-12-13T18:04:00-03:00","dispositivo":"/dev/ttyS0","pasta":"/root","tipo":"Total","banco":"","enviados":40,"previstos":40,"nao_confirmados":2,"status":3,"mensagem":"O ECF não confirmou 2 de 40 comandos!!!"})j",
    R"j({"inicio":"2026-12-13T18:05:00-03:00","dispositivo":"/dev/ttyS0","pasta":"/root","tipo":"Parcial","banco":"999 banco sem linha","enviados":0,"previstos":1,"nao_confirmados":0,"status":4,"mensagem":"Banco não encontrado no LEIAUTE.TXT!!!"})j",
    R"j({"inicio":"2026-12-13T18:06:00-03:00","dispositivo":"","pasta":"/root","tipo":"Total","banco":"","enviados":0,"previstos":40,"nao_confirmados":0,"status":5,"mensagem":"carga \u202eadasucer"})j",
    R"j({"inicio":"2026-12-13T18:07:00-03:00","dispositivo":"/dev/serial/by-id/usb-adaptador-if00","pasta":"/home/tecnico/lojas/centro/leiautes","tipo":"Total","banco":"","enviados":16,"previstos":40,"nao_confirmados":0,"status":130,"mensagem":"Carga interrompida pelo operador\u001b[2J depois de 16 de 40 comandos"})j",
};

// Runs `f` with the machine's zone set to UTC-3, for the lines kept in UTC.
template <typename F>
auto EmMenosTres(F f) {
  const char *antes = std::getenv("TZ");
  const std::string tz = antes != nullptr ? antes : "";
  setenv("TZ", "<-03>3", 1);
  tzset();
  auto r = f();
  if (antes != nullptr)
    setenv("TZ", tz.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  return r;
}

// A load's line with every field that a load writes, and `mexe` applied to it.
std::string Carga(const std::function<void(nlohmann::json &)> &mexe = {}) {
  nlohmann::json j = {{"inicio", "2026-12-13T18:02:11-03:00"},
                      {"tipo", "Total"},
                      {"banco", ""},
                      {"enviados", 1},
                      {"nao_confirmados", 0},
                      {"status", 0},
                      {"mensagem", "m"}};
  if (mexe) mexe(j);
  return j.dump();
}

// `n` arrays, one inside the other.
nlohmann::json Aninhado(int n) {
  nlohmann::json j = nlohmann::json::array();
  for (int i = 1; i < n; ++i) j = nlohmann::json::array({j});
  return j;
}

size_t Largura(const std::string &linha) {
  return static_cast<size_t>(std::count_if(linha.begin(), linha.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::vector<std::string> Linhas(const std::string &texto) {
  std::vector<std::string> r;
  for (size_t i = 0, fim; i < texto.size(); i = fim + 1) {
    fim = texto.find('\n', i);
    if (fim == std::string::npos) fim = texto.size();
    r.push_back(texto.substr(i, fim - i));
  }
  return r;
}

// The JSON lines of `texto`, parsed.
std::vector<nlohmann::json> Objetos(const std::string &texto) {
  std::vector<nlohmann::json> r;
  for (const auto &l : Linhas(texto))
    if (!l.empty()) r.push_back(nlohmann::json::parse(l));
  return r;
}

// --historico --json's lines less what it adds to each, having checked that it did: who ran the
// load and where it was read (here, always the user's own log).
std::vector<nlohmann::json> SemQuem(const std::string &texto) {
  auto r = Objetos(texto);
  for (auto &j : r) {
    EXPECT_EQ(j["fonte"], "usuario") << j;
    EXPECT_TRUE(j["usuario"].is_string()) << j;
    EXPECT_TRUE(j["uid"].is_number_unsigned()) << j;
    for (const char *chave : {"fonte", "usuario", "uid"}) j.erase(chave);
  }
  return r;
}

}  // namespace

TEST(Historico, TabelaDeCargasDeCadaStatus) {
  size_t ruins = 0;
  const std::string tabela = EmMenosTres([&] { return TabelaHistorico(kCargas, ruins); });

  EXPECT_EQ(ruins, 0u);
  // The columns widen to their longest entries up to their limit (a longer path keeps its end,
  // a longer text its start, with "…"); numbers align right; "N de M" when the line has a total
  // that a load stopped short of, the number alone when it sent none or all; an unknown device,
  // folder or checksum is "-"; the UTC line is in the machine's local time; control and
  // bidirectional characters of a message are shown escaped.
  EXPECT_EQ(
      tabela,
      "Data e hora          Usuário  Dispositivo               Pasta                         Carga "
      "     "
      "       Enviados  Não conf.  Status  SHA-256   Mensagem\n"
      "2026-12-13 09:00:00  ?        -                         -                             Total "
      "     "
      "              5          0       0  -         Alteração Concluída !!!\n"
      "2026-12-13 18:02:11  ?        /dev/ttyUSB0              /srv/lojas                    "
      "Parcial 001"
      "              1          0       0  9f86d081  Alteração Concluída !!!\n"
      "2026-12-13 18:03:00  ?        /dev/ttyUSB0              /srv/lojas                    Total "
      "     "
      "              0          0       1  -         Erro Ao Abrir a Porta: Com 1 a 9600 bit/s "
      "(ECFOpenSerial devolveu -6)\n"
      "2026-12-13 18:04:00  ?        /dev/ttyS0                /root                         Total "
      "     "
      "             40          2       3  -         O ECF não confirmou 2 de 40 comandos!!!\n"
      "2026-12-13 18:05:00  ?        /dev/ttyS0                /root                         "
      "Parcial 999"
      " ban…         0          0       4  -         Banco não encontrado no LEIAUTE.TXT!!!\n"
      "2026-12-13 18:06:00  ?        -                         /root                         Total "
      "     "
      "              0          0       5  -         carga \\u202eadasucer\n"
      "2026-12-13 18:07:00  ?        …y-id/usb-adaptador-if00  …cnico/lojas/centro/leiautes  Total "
      "     "
      "       16 de 40          0     130  -         Carga interrompida pelo operador\\x1b[2J d"
      "epois de 16 de 40 comandos\n");
}

// The widths of the usual rows are those of the heading: a row of the common sizes lines up
// under it exactly.
TEST(Historico, LinhaComumAlinhaComOCabecalho) {
  size_t ruins = 0;
  const std::string tabela = TabelaHistorico({kCargas[1]}, ruins);
  EXPECT_EQ(tabela,
            "Data e hora          Usuário  Dispositivo     Pasta         Carga         Enviados  "
            "Não conf.  St"
            "atus  SHA-256   Mensagem\n"
            "2026-12-13 18:02:11  ?        /dev/ttyUSB0    /srv/lojas    Parcial 001          1    "
            "      0    "
            "   0  9f86d081  Alteração Concluída !!!\n");
}

// ---- which lines are loads: one test, for the table and for --json alike ----

struct CasoLinha {
  const char *nome;
  std::string linha;
  bool carga;
};

const CasoLinha kLinhas[] = {
    {"completa", Carga(), true},
    {"com_total_previsto", Carga([](auto &j) { j["previstos"] = 40; }), true},
    {"com_contexto", Carga([](auto &j) {
       j["dispositivo"] = "/dev/ttyS0";
       j["pasta"] = "/srv";
       j["sha256"] = "ab";
       j["origem"] = "janela";
       j["porta"] = 1;
     }),
     true},
    {"so_status_texto", R"({"status":"x"})", false},
    {"status_texto", Carga([](auto &j) { j["status"] = "0"; }), false},
    {"sem_mensagem", Carga([](auto &j) { j.erase("mensagem"); }), false},
    {"sem_inicio", Carga([](auto &j) { j.erase("inicio"); }), false},
    {"sem_enviados", Carga([](auto &j) { j.erase("enviados"); }), false},
    {"enviados_fracionario", Carga([](auto &j) { j["enviados"] = 1.5; }), false},
    {"tipo_desconhecido", Carga([](auto &j) { j["tipo"] = "Outro"; }), false},
    {"dispositivo_numero", Carga([](auto &j) { j["dispositivo"] = 7; }), false},
    {"pasta_nula", Carga([](auto &j) { j["pasta"] = nullptr; }), false},
    {"previstos_texto", Carga([](auto &j) { j["previstos"] = "40"; }), false},
    {"lista", "[" + Carga() + "]", false},
    {"nao_json", "{tipo: Total}", false},
    // The object and 31 arrays inside it: 32 levels, the most a line may nest.
    {"aninhada_no_limite", Carga([](auto &j) { j["x"] = Aninhado(31); }), true},
    {"aninhada_demais", Carga([](auto &j) { j["x"] = Aninhado(32); }), false},
    {"colchetes_em_texto_nao_contam",
     Carga([](auto &j) { j["mensagem"] = std::string(100, '[') + "\"{"; }), true},
};

class LinhasDoRegistro : public ::testing::TestWithParam<CasoLinha> {};

TEST_P(LinhasDoRegistro, TabelaEJsonMostramAsMesmasLinhas) {
  const auto &caso = GetParam();
  teste::PastaTemporaria pasta;
  pasta.Escreve("cargas.jsonl", caso.linha + "\n");
  const auto u = carga::registro::UltimasLinhas(pasta / "cargas.jsonl", 20);
  EXPECT_EQ(u.linhas.size(), caso.carga ? 1u : 0u);
  EXPECT_EQ(u.ruins, caso.carga ? 0u : 1u);

  size_t ruins = 0;
  const std::string tabela = TabelaHistorico({caso.linha}, ruins);
  EXPECT_EQ(Linhas(tabela).size(), caso.carga ? 2u : 1u) << tabela;  // the heading, the row
  EXPECT_EQ(ruins, caso.carga ? 0u : 1u);

  std::ostringstream json, erros;
  EXPECT_EQ(ExecutaHistorico(pasta / "cargas.jsonl", 20, true, json, erros), 0);
  EXPECT_EQ(SemQuem(json.str()), caso.carga ? Objetos(caso.linha + "\n") : Objetos(""));
}

INSTANTIATE_TEST_SUITE_P(Tabela, LinhasDoRegistro, ::testing::ValuesIn(kLinhas),
                         [](const auto &caso) { return std::string(caso.param.nome); });

// ---- times ----

struct CasoHora {
  const char *nome;
  const char *inicio;
  const char *mostrado;
};

// What cannot be read as a time is shown as stored, marked with "?", never rebuilt from parts.
const CasoHora kHoras[] = {
    {"local_com_desvio", "2026-12-13T18:02:11-03:00", "2026-12-13 18:02:11"},
    {"outro_desvio_fica_como_escrito", "2024-02-29T12:00:00+05:30", "2024-02-29 12:00:00"},
    {"utc_vira_hora_local", "2026-12-13T21:02:11Z", "2026-12-13 18:02:11"},
    {"ano_de_cinco_digitos", "10007-06-2 T04:40:3", "10007-06-2 T04:40:3?"},
    {"mes_treze", "2026-13-01T00:00:00-03:00", "2026-13-01T00:00:00-03:00?"},
    {"trinta_de_fevereiro", "2026-02-30T10:00:00-03:00", "2026-02-30T10:00:00-03:00?"},
    {"hora_vinte_e_quatro", "2026-12-13T24:00:00Z", "2026-12-13T24:00:00Z?"},
    {"sem_fuso", "2026-12-13T18:02:11", "2026-12-13T18:02:11?"},
    {"resto_depois", "2026-12-13T18:02:11-03:00 x", "2026-12-13T18:02:11-03:00 x?"},
    {"sinal_no_lugar_de_digito", "2026-12-1+T18:02:11-03:00", "2026-12-1+T18:02:11-03:00?"},
    {"vazia", "", "?"},
};

class Horas : public ::testing::TestWithParam<CasoHora> {};

TEST_P(Horas, LidaOuMostradaComoGuardada) {
  EXPECT_EQ(EmMenosTres([&] { return carga::registro::DataHora(GetParam().inicio); }),
            GetParam().mostrado);
}

INSTANTIATE_TEST_SUITE_P(Tabela, Horas, ::testing::ValuesIn(kHoras),
                         [](const auto &caso) { return std::string(caso.param.nome); });

// Rows in the order the loads started, whatever their offsets and the order they ended in (the
// log's); a line whose start cannot be read stays after the one before it; --json in the same
// order as the table.
TEST(Historico, OrdemDeInicio) {
  const auto comInicio = [](const char *inicio, const char *mensagem) {
    return Carga([&](auto &j) {
      j["inicio"] = inicio;
      j["mensagem"] = mensagem;
    });
  };
  const std::deque<std::string> gravadas = {
      comInicio("2026-12-13T18:05:00-03:00", "A"), comInicio("2026-12-13T20:00:00Z", "B"),
      comInicio("2026-12-13T18:01:00-03:00", "C"), comInicio("ontem", "D"),
      comInicio("2026-12-13T17:30:00-03:00", "E"),
  };
  auto linhas = gravadas;
  OrdenaPorInicio(linhas);
  EXPECT_EQ(linhas, (std::deque<std::string>{gravadas[1], gravadas[4], gravadas[2], gravadas[3],
                                             gravadas[0]}));

  teste::PastaTemporaria pasta;
  std::string log;
  for (const auto &l : gravadas) log += l + "\n";
  pasta.Escreve("cargas.jsonl", log);
  std::ostringstream json, tabela, erros;
  ASSERT_EQ(ExecutaHistorico(pasta / "cargas.jsonl", 20, true, json, erros), 0);
  ASSERT_EQ(ExecutaHistorico(pasta / "cargas.jsonl", 20, false, tabela, erros), 0);
  std::string ordemJson, ordemTabela;
  for (const auto &l : Linhas(json.str()))
    if (!l.empty()) ordemJson += nlohmann::json::parse(l)["mensagem"].get<std::string>();
  for (const auto &l : Linhas(tabela.str()))
    if (!l.empty() && l.back() != 'm') ordemTabela += l.back();  // the message closes a row
  EXPECT_EQ(ordemJson, "BECDA");
  EXPECT_EQ(ordemTabela, "BECDA");
}

// Fields of any length make rows of a bounded width: each column is cut with "…", a path keeping
// its end (the device's own name), a text its start.
TEST(Historico, ColunasCortadasComReticencias) {
  const std::string dispositivo = "/dev/" + std::string(4080, 'd') + "/ttyUSB7";
  const std::string linha = Carga([&](auto &j) {
    j["inicio"] = std::string(4096, '9');
    j["dispositivo"] = dispositivo;
    j["pasta"] = "/" + std::string(4095, 'p');
    j["tipo"] = "Parcial";
    j["banco"] = std::string(4096, 'b');
    j["enviados"] = 1234567890123;
    j["previstos"] = 9876543210987;
    j["sha256"] = std::string(64, 'f');
    j["mensagem"] = std::string(4096, 'm') + "\u202e";
  });
  size_t ruins = 0;
  const auto linhas = Linhas(TabelaHistorico({linha}, ruins));
  ASSERT_EQ(linhas.size(), 2u);
  // The widest each column may be, and two blanks between columns.
  constexpr size_t kMaisLarga = 26 + 16 + 24 + 28 + 16 + 15 + 9 + 6 + 8 + 200 + 9 * 2;
  EXPECT_LE(Largura(linhas[1]), kMaisLarga) << linhas[1];
  EXPECT_NE(linhas[1].find("  …" + std::string(15, 'd') + "/ttyUSB7  "), std::string::npos)
      << linhas[1];
  EXPECT_NE(linhas[1].find(" 1234567890123 …"), std::string::npos);
  EXPECT_NE(linhas[1].find("99…"), std::string::npos);
  EXPECT_NE(linhas[1].find("…ppp"), std::string::npos);
  EXPECT_NE(linhas[1].find("Parcial bbbbbbb…"), std::string::npos);
  EXPECT_NE(linhas[1].find(" ffffffff "), std::string::npos);
  EXPECT_TRUE(linhas[1].ends_with("mmm…")) << linhas[1];
}

// The last N loads' lines, in the log's order, read from its end; every other line read on the
// way is counted: not JSON, JSON that is not a load's, longer than any load writes, and a last
// line cut short. A blank line is no line at all.
TEST(Historico, UltimasLinhasBoasEAsRuinsContadas) {
  teste::PastaTemporaria pasta;
  const auto carga = [](int i) { return Carga([i](auto &j) { j["enviados"] = i; }); };
  std::string log;
  for (int i = 1; i <= 30; ++i) {
    log += carga(i) + "\n";
    if (i == 3) log += "isto não é JSON\n";
    if (i == 10) log += "[1,2]\n";
    if (i == 15)
      log += R"({"n":15})"
             "\n";
    if (i == 20) log += "\n";
    if (i == 25) log += "{\"longa\":\"" + std::string(carga::registro::kMaiorLinha, 'x') + "\"}\n";
  }
  log += R"({"n":31,"cortada)";
  pasta.Escreve("cargas.jsonl", log);
  const auto u = carga::registro::UltimasLinhas(pasta / "cargas.jsonl", 3);
  EXPECT_TRUE(u.existe);
  EXPECT_EQ(u.linhas, (std::deque<std::string>{carga(28), carga(29), carga(30)}));
  EXPECT_EQ(u.ruins, 1u);  // the last line, cut short: the reading stopped at the third load

  const auto todas = carga::registro::UltimasLinhas(pasta / "cargas.jsonl", 1000);
  ASSERT_EQ(todas.linhas.size(), 30u);
  EXPECT_EQ(todas.linhas.front(), carga(1));
  EXPECT_EQ(todas.ruins, 5u);
  EXPECT_FALSE(todas.cortado);

  const auto nenhum = carga::registro::UltimasLinhas(pasta / "nao-existe.jsonl", 3);
  EXPECT_FALSE(nenhum.existe);
  EXPECT_TRUE(nenhum.linhas.empty());
  EXPECT_THROW(carga::registro::UltimasLinhas(pasta.Caminho(), 3), std::runtime_error);  // a folder
}

// What ExecutaHistorico prints on each output: the table or the lines; the count of bad lines
// and the absence of a log on standard error.
TEST(Historico, SaidasEStatus) {
  teste::PastaTemporaria pasta;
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
  EXPECT_EQ(SemQuem(linhas.str()), Objetos(kCargas[1] + "\n" + kCargas[3] + "\n"));
  EXPECT_EQ(avisos.str(),
            "leiaute-cheque: 1 linha ilegível do registro de cargas ignorada (" + caminho + ")\n");

  std::ostringstream nada, falha;
  EXPECT_EQ(ExecutaHistorico(pasta.Caminho(), 20, false, nada, falha), 1);
  EXPECT_NE(falha.str().find("não foi possível ler o registro de cargas"), std::string::npos)
      << falha.str();
}

// On a terminal the table fits its width: the narrowed columns first, then the least needed left
// out (the checksum, the folder, the device, the unconfirmed count, the user), the message cut
// last; a width that takes it whole changes nothing.
TEST(Historico, TabelaCabeNoTerminal) {
  size_t ruins = 0;
  const std::string inteira = EmMenosTres([&] { return TabelaHistorico(kCargas, ruins); });
  EXPECT_EQ(EmMenosTres([&] { return TabelaHistorico(kCargas, ruins, 400); }), inteira);
  struct Caso {
    size_t largura;
    std::vector<const char *> ficam, saem;
  };
  const Caso casos[] = {
      {160, {"Usuário", "Dispositivo", "Pasta", "Não conf.", "SHA-256"}, {}},
      {120, {"Usuário", "Dispositivo", "Não conf."}, {"SHA-256", "Pasta"}},
      {100, {"Usuário", "Não conf."}, {"SHA-256", "Pasta", "Dispositivo"}},
      {80, {}, {"SHA-256", "Pasta", "Dispositivo", "Não conf.", "Usuário"}},
      // The narrowest it gets: the date, the load, sent, status and 12 columns of message.
      {65, {}, {"SHA-256", "Pasta", "Dispositivo", "Não conf.", "Usuário"}},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.largura);
    const auto linhas =
        Linhas(EmMenosTres([&] { return TabelaHistorico(kCargas, ruins, c.largura); }));
    ASSERT_EQ(linhas.size(), kCargas.size() + 1);  // the heading and the rows
    for (const auto &l : linhas) EXPECT_LE(Largura(l), c.largura) << l;
    for (const char *t : {"Data e hora", "Carga", "Enviados", "Status", "Mensagem"})
      EXPECT_NE(linhas[0].find(t), std::string::npos) << t;
    for (const char *t : c.ficam) EXPECT_NE(linhas[0].find(t), std::string::npos) << t;
    for (const char *t : c.saem) EXPECT_EQ(linhas[0].find(t), std::string::npos) << t;
    // Every row keeps its message's start.
    EXPECT_NE(linhas[4].find("O ECF não"), std::string::npos) << linhas[4];
  }
}
