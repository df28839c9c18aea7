// A signal during a load from the command line, against the stand-in library and a slow
// simulated printer: the load stops after the command in flight, closes the link, and ends
// with 128 + the signal. The fake library sits in front of the stand-in to record the calls.
#include <gtest/gtest.h>

#include <poll.h>
#include <csignal>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "caminhos.h"
#include "tests/support/ambiente_tecnico.h"
#include "tests/support/fake_quorvel/fake_quorvel.h"
#include "tests/support/pasta_temporaria.h"
#include "tests/support/processo.h"
#include "tests/support/simulador.h"

using simulador::Simulador;

namespace {

const std::vector<std::string> kLayouts = {"001 PRIMEIRO", "002 SEGUNDO", "003 TERCEIRO",
                                           "004 QUARTO",   "005 QUINTO",  "006 SEXTO"};

struct Caso {
  int sinal;
  int status;
  const char *quem;  // who the end message says stopped the load
};

void PrintTo(const Caso &c, std::ostream *os) {
  *os << "signal " << c.sinal;
}

// A total load of kLayouts through the stand-in to a slow simulated printer, the fake library
// in front of the stand-in recording the calls.
class CargaLenta {
 public:
  // Each answer takes 400 ms by default, longer than one read's wait: every command spans
  // reads, so a signal lands while the library waits in poll.
  explicit CargaLenta(int atrasoMs = 400) : sim_({"--delay", std::to_string(atrasoMs)}) {
    std::string leiaute;
    for (const auto &l : kLayouts) leiaute += l + "\r\n";
    pasta_.Escreve("LEIAUTE.TXT", leiaute);
  }

  std::map<std::string, std::string> Ambiente() const {
    auto ambiente = teste::AmbienteDoTecnico(pasta_);
    ambiente["FAKE_QUORVEL_REPASSA"] = caminho::kQuorvelSo;
    ambiente["QUORVEL_COM1"] = sim_.Dispositivo();
    return ambiente;
  }
  std::unique_ptr<Processo> Inicia(const std::vector<std::string> &extra = {}) const {
    std::vector<std::string> args = {"--total", "--porta", "1", "--velocidade", "9600"};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<Processo>(caminho::kLeiauteCheque, args, Ambiente(),
                                      pasta_.Caminho().string());
  }
  // Waits until the first command was confirmed.
  static bool EsperaPrimeiro(Processo &p) {
    return p.EsperaErros(
        [](const std::string &e) { return e.find("Banco 001: confirmado\n") != std::string::npos; },
        std::chrono::seconds(30));
  }
  std::vector<std::string> QuadrosEsperados(size_t n) const {
    std::vector<std::string> r;
    for (size_t i = 0; i < n; ++i) r.push_back("*38|" + kLayouts[i]);
    return r;
  }
  nlohmann::json UltimaLinhaDoRegistro() const {
    const std::string log = pasta_.Le("estado/leiaute-cheque/cargas.jsonl");
    return nlohmann::json::parse(log.substr(log.rfind('\n', log.size() - 2) + 1));
  }

  Simulador sim_;
  teste::PastaTemporaria pasta_;
};

class Interrupcao : public ::testing::TestWithParam<Caso> {};

TEST_P(Interrupcao, ParaDepoisDoComandoEmCurso) {
  const Caso c = GetParam();
  CargaLenta carga;
  const auto &sim = carga.sim_;
  const auto &pasta = carga.pasta_;
  auto processo = carga.Inicia({"--json"});
  Processo &p = *processo;
  ASSERT_TRUE(CargaLenta::EsperaPrimeiro(p));
  p.Sinal(c.sinal);
  const Saida s = p.Termina();

  EXPECT_EQ(s.sinal, 0);
  EXPECT_EQ(s.status, c.status) << s.erros;
  const auto j = nlohmann::json::parse(s.saida);
  const size_t enviados = j["enviados"].get<size_t>();
  EXPECT_GE(enviados, 1u);
  EXPECT_LT(enviados, kLayouts.size());  // it did stop
  EXPECT_EQ(j["status"], c.status);
  // Said at once, and at the end in plain words: who stopped it, and what the printer has.
  EXPECT_NE(s.erros.find("pedido de parada recebido: a carga para depois do comando em curso"),
            std::string::npos)
      << s.erros;
  EXPECT_NE(s.erros.find(std::string("Carga interrompida ") + c.quem + " depois de " +
                         std::to_string(enviados) + " de " + std::to_string(kLayouts.size()) +
                         " comandos: o ECF ficou com parte dos leiautes"),
            std::string::npos)
      << s.erros;
  EXPECT_EQ(s.erros.find("SIG"), std::string::npos) << s.erros;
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
                         ::testing::Values(Caso{SIGINT, 130, "pelo operador"},
                                           Caso{SIGTERM, 143,
                                                "por um pedido para terminar o programa"},
                                           Caso{SIGHUP, 129, "porque a sessão caiu"}),
                         [](const auto &caso) {
                           switch (caso.param.sinal) {
                             case SIGINT:
                               return std::string("SIGINT");
                             case SIGTERM:
                               return std::string("SIGTERM");
                             default:
                               return std::string("SIGHUP");
                           }
                         });

// The notice comes at once, while the command in flight still waits for its answer: each
// answer takes 2 s here, and the notice is on standard error long before the end message.
TEST(Aviso, ImediatoComOComandoEmCurso) {
  CargaLenta carga(2000);
  auto processo = carga.Inicia();
  Processo &p = *processo;
  ASSERT_TRUE(CargaLenta::EsperaPrimeiro(p));
  // The second command in flight: written, and its answer being read (the fake records each
  // call as it begins).
  const auto emCurso = [&carga] {
    const auto chamadas = fake::LeRegistro(carga.pasta_ / "chamadas.txt");
    const auto escritas = std::count_if(chamadas.begin(), chamadas.end(),
                                        [](const auto &c) { return c.funcao == "ECFWriteSerial"; });
    return escritas == 2 && chamadas.back().funcao == "ECFReadSerial";
  };
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!emCurso() && std::chrono::steady_clock::now() < limite) poll(nullptr, 0, 10);
  ASSERT_TRUE(emCurso()) << "the second command never went out";
  p.Sinal(SIGINT);
  std::string visto;
  ASSERT_TRUE(p.EsperaErros(
      [&visto](const std::string &e) {
        visto = e;
        return e.find("pedido de parada recebido") != std::string::npos;
      },
      std::chrono::milliseconds(1500)))
      << visto;
  EXPECT_EQ(visto.find("Carga interrompida"), std::string::npos) << "the notice came at the end";
  const Saida s = p.Termina();
  EXPECT_EQ(s.status, 130) << s.erros;
  // Said once, then the end message.
  const std::string aviso =
      "leiaute-cheque: pedido de parada recebido: a carga para depois do comando em curso\n";
  EXPECT_EQ(s.erros.find(aviso), s.erros.rfind(aviso));
  EXPECT_LT(s.erros.find(aviso), s.erros.find("Carga interrompida pelo operador"));
}

// A reader that goes away in the middle of a load (`| head -c1`): the load goes on to its end,
// every layout reaches the printer, and the log has its line. With only the progress lost the
// status is the load's; when the result cannot be delivered either, it is 1.
struct CasoLeitor {
  const char *nome;
  bool saidaTambem;
  int status;
};

class LeitorFechado : public ::testing::TestWithParam<CasoLeitor> {};

TEST_P(LeitorFechado, CargaVaiAteOFim) {
  const CasoLeitor c = GetParam();
  CargaLenta carga;
  auto p = carga.Inicia();
  ASSERT_TRUE(CargaLenta::EsperaPrimeiro(*p));
  p->FechaLeitura(c.saidaTambem);
  const Saida s = p->Termina();

  EXPECT_EQ(s.sinal, 0) << "ended by signal " << s.sinal;
  EXPECT_EQ(s.status, c.status);
  EXPECT_EQ(carga.sim_.Linhas(), carga.QuadrosEsperados(kLayouts.size()));
  const auto linha = carga.UltimaLinhaDoRegistro();
  EXPECT_EQ(linha["status"], 0);
  EXPECT_EQ(linha["enviados"], kLayouts.size());
}

INSTANTIATE_TEST_SUITE_P(Leitores, LeitorFechado,
                         ::testing::Values(CasoLeitor{"SoProgresso", false, 0},
                                           CasoLeitor{"ProgressoEResultado", true, 1}),
                         [](const auto &caso) { return std::string(caso.param.nome); });

// Started with standard error closed, the program must not hand its number to the serial port:
// the progress it writes there would reach the printer's line.
TEST(DescritoresFechados, PortaNaoTomaOLugarDaSaidaDeErro) {
  CargaLenta carga;
  auto ambiente = carga.Ambiente();
  // The shell closes descriptor 2 and then runs the program in its place.
  const std::string comando = "exec 2>&- \"$0\" --total --porta 1 --velocidade 9600 --json";
  Processo p("/bin/sh", {"-c", comando, caminho::kLeiauteCheque}, ambiente,
             carga.pasta_.Caminho().string());

  // While the load runs (the shell has become the program), find the descriptor on the port.
  const std::filesystem::path fds = "/proc/" + std::to_string(p.Pid()) + "/fd";
  const auto porta = std::filesystem::canonical(carga.sim_.Dispositivo());
  std::optional<std::string> descritor;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!descritor && std::chrono::steady_clock::now() < limite) {
    std::error_code erro;
    for (const auto &fd : std::filesystem::directory_iterator(fds, erro)) {
      std::error_code e;
      if (std::filesystem::read_symlink(fd.path(), e) == porta) descritor = fd.path().filename();
    }
    if (!descritor) poll(nullptr, 0, 10);
  }
  ASSERT_TRUE(descritor) << "the program never opened " << porta;
  EXPECT_NE(*descritor, "2") << "the serial port took standard error's place";
  const Saida s = p.Termina();
  EXPECT_EQ(s.status, 0) << s.saida;
  EXPECT_EQ(carga.sim_.Linhas(), carga.QuadrosEsperados(kLayouts.size()));
  EXPECT_EQ(nlohmann::json::parse(s.saida)["nao_confirmados"], 0);
}

}  // namespace
