// The command line run as the real executable, in a temporary folder, against the fake
// printer-link library (which records every call to a file, since it lives in the child).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "caminhos.h"
#include "printer_link/texto.h"
#include "quorvel/escapa.h"
#include "tests/command_line/estados_saida.h"
#include "tests/support/ambiente_tecnico.h"
#include "tests/support/arquivos_com_achados.h"
#include "tests/support/fake_quorvel/fake_quorvel.h"
#include "tests/support/pasta_temporaria.h"
#include "tests/support/processo.h"
#include "tests/support/sha256sum.h"

using ecf::DeUtf8;
using ecf::ParaTexto8;

namespace {

const std::string kOnze = "0,0,0,0,0,0,0,0,0,0,0";  // eleven reads with nothing: unconfirmed

std::vector<std::string> Linhas(const std::string &texto) {
  std::vector<std::string> r;
  std::stringstream s(texto);
  std::string l;
  while (std::getline(s, l)) r.push_back(l);
  return r;
}

std::string LeArquivo(const std::string &caminho) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + caminho);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Five lines: padded, repeated and blank; the Windows build's cases under Wine use it too.
const std::string kLeiaute = LeArquivo(caminho::kLeiauteTxt);

class LinhaComando : public ::testing::Test {
 protected:
  void SetUp() override { pasta_.Escreve("trabalho/LEIAUTE.TXT", kLeiaute); }

  std::map<std::string, std::string> Ambiente() const { return teste::AmbienteDoTecnico(pasta_); }
  Saida Roda(const std::vector<std::string> &args,
             const std::map<std::string, std::string> &extra = {},
             const std::string &onde = "trabalho") const {
    auto a = Ambiente();
    for (const auto &[k, v] : extra) a[k] = v;
    return Executa(caminho::kLeiauteCheque, args, a, pasta_ / onde);
  }
  std::vector<fake::Chamada> Chamadas() const { return fake::LeRegistro(pasta_ / "chamadas.txt"); }
  std::vector<std::string> Quadros() const {
    std::vector<std::string> r;
    for (const auto &c : Chamadas())
      if (c.funcao == "ECFWriteSerial") r.push_back(c.bytes);
    return r;
  }
  std::vector<std::string> Registro() const {
    return Linhas(pasta_.Le("estado/leiaute-cheque/cargas.jsonl"));
  }

  teste::PastaTemporaria pasta_;
};

struct Caso {
  std::string nome;
  int status = 0;
  std::string saida;               // exactly, or after "json:" the members of the one object
  std::vector<std::string> erros;  // parts of standard error
  std::vector<std::string> quadros;
  std::vector<int32_t> abertura;  // ECFOpenSerial's numbers; empty: the library is not called
  std::string resultados;         // FAKE_QUORVEL_RESULTADOS
  std::string pasta;              // leiaute, nada or leiaute+biblioteca
  std::vector<std::string> args;
};

// Test names alone in the output, not the bytes of the case.
void PrintTo(const Caso &c, std::ostream *os) {
  *os << c.nome;
}

std::vector<std::string> Divide(const std::string &texto, const std::string &separador) {
  std::vector<std::string> partes;
  size_t inicio = 0;
  for (size_t fim; (fim = texto.find(separador, inicio)) != std::string::npos;
       inicio = fim + separador.size())
    partes.push_back(texto.substr(inicio, fim - inicio));
  partes.push_back(texto.substr(inicio));
  return partes;
}

// A column's text: "-" is the empty text.
std::string Texto(const std::string &coluna) {
  return coluna == "-" ? "" : coluna;
}

// A column of lines separated by "\n"; "-" is none.
std::vector<std::string> Lista(const std::string &coluna) {
  return coluna == "-" ? std::vector<std::string>{} : Divide(coluna, "\\n");
}

std::vector<Caso> LeCasos() {
  std::vector<Caso> casos;
  std::istringstream tabela(LeArquivo(caminho::kCasosTsv));
  for (std::string linha; std::getline(tabela, linha);) {
    if (linha.empty() || linha.front() == '#') continue;
    const auto c = Divide(linha, "\t");
    if (c.size() < 9) throw std::runtime_error("casos.tsv: short line: " + linha);
    Caso caso{c[0], std::stoi(c[1]), Texto(c[2]), Lista(c[3]), Lista(c[4]),
              {},   Texto(c[6]),     c[7],        {}};
    if (c[5] != "-")
      for (const auto &n : Divide(c[5], ",")) caso.abertura.push_back(std::stoi(n));
    for (size_t i = 9; i < c.size(); ++i) caso.args.push_back(Texto(c[i]));
    casos.push_back(std::move(caso));
  }
  return casos;
}

const std::vector<Caso> kCasos = LeCasos();

const Caso &CasoChamado(const std::string &nome) {
  for (const auto &c : kCasos)
    if (c.nome == nome) return c;
  throw std::runtime_error("casos.tsv: no case " + nome);
}

class Casos : public LinhaComando, public ::testing::WithParamInterface<Caso> {};

TEST_P(Casos, StatusSaidaQuadrosEChamadas) {
  const Caso &c = GetParam();
  if (c.pasta == "nada") std::filesystem::remove(pasta_ / "trabalho/LEIAUTE.TXT");
  if (c.pasta == "leiaute+biblioteca")
    std::filesystem::copy_file(caminho::kFakeSemWrite, pasta_ / "trabalho/libQuorvel.so");
  std::map<std::string, std::string> extra;
  if (!c.resultados.empty()) extra["FAKE_QUORVEL_RESULTADOS"] = c.resultados;
  const Saida s = Roda(c.args, extra);

  EXPECT_EQ(s.status, c.status) << s.erros;
  if (c.saida.starts_with("json:")) {
    const auto j = nlohmann::json::parse(s.saida);  // one object and nothing else
    const auto esperado = nlohmann::json::parse(c.saida.substr(5));
    for (const auto &[chave, valor] : esperado.items())
      EXPECT_EQ(j.value(chave, nlohmann::json()), valor) << chave;
  } else {
    EXPECT_EQ(s.saida, c.saida.empty() ? "" : c.saida + "\n");
  }
  if (c.status == 0 || c.status == 4) {
    // Not a terminal: one plain line per command on standard error, and nothing else but the
    // findings that --forca overrode and, for a bank not found, the codes the file has.
    auto linhas = Linhas(s.erros);
    std::erase_if(linhas, [&c](const std::string &l) {
      return l.starts_with("leiaute-cheque: --forca: enviado apesar de ") ||
             (c.status == 4 && l.starts_with("leiaute-cheque: códigos no LEIAUTE.TXT: "));
    });
    EXPECT_EQ(linhas.size(), c.quadros.size()) << s.erros;
  }
  for (const auto &parte : c.erros) EXPECT_NE(s.erros.find(parte), std::string::npos) << s.erros;
  EXPECT_EQ(Quadros(), c.quadros);
  const auto chamadas = Chamadas();
  if (c.abertura.empty()) {
    EXPECT_TRUE(chamadas.empty());
    return;
  }
  ASSERT_FALSE(chamadas.empty());
  EXPECT_EQ(chamadas.front().funcao, "ECFOpenSerial");
  EXPECT_EQ(chamadas.front().numeros, c.abertura);
  EXPECT_EQ(chamadas.front().tipo, "serial");
  // Closed at the end whatever happened, once.
  EXPECT_EQ(chamadas.back().funcao, "ECFCloseSerial");
  EXPECT_EQ(std::count_if(chamadas.begin(), chamadas.end(),
                          [](const fake::Chamada &x) { return x.funcao == "ECFCloseSerial"; }),
            1);
}

INSTANTIATE_TEST_SUITE_P(Tabela, Casos, ::testing::ValuesIn(kCasos),
                         [](const auto &caso) { return caso.param.nome; });

TEST_F(LinhaComando, AjudaEVersao) {
  const Saida ajuda = Roda({"--help"});
  EXPECT_EQ(ajuda.status, 0);
  for (const char *parte :
       {"--total", "--parcial BANCO", "--verifica", "--porta N", "--velocidade V",
        "-C,--pasta PASTA", "--json", "--forca", "--sem-resposta N", "QUORVEL_COM1..QUORVEL_COM5",
        "QUORVEL_DEBUG", "Sem argumentos, o programa abre a janela"})
    EXPECT_NE(ajuda.saida.find(parte), std::string::npos) << parte;
  // The statuses that the help lists are the manual page's, each with the same meaning: the
  // manual says every clause, message and word of the help's entry (and says more).
  const teste::Estados daAjuda = teste::EstadosDaAjuda(ajuda.saida);
  const teste::Estados doManual =
      teste::EstadosDoManual(LeArquivo(caminho::kManualPtBr), "STATUS DE SAÍDA");
  std::set<std::string> chavesAjuda, chavesManual;
  for (const auto &[estados, texto] : daAjuda) chavesAjuda.insert(estados);
  for (const auto &[estados, texto] : doManual) chavesManual.insert(estados);
  EXPECT_EQ(chavesAjuda, chavesManual);
  EXPECT_TRUE(chavesAjuda.contains("0") && chavesAjuda.contains("129 130 143"))
      << ::testing::PrintToString(chavesAjuda);
  for (const auto &[estados, texto] : daAjuda) {
    SCOPED_TRACE(estados);
    const auto m = doManual.find(estados);
    if (m == doManual.end()) continue;  // told above
    EXPECT_EQ(teste::FaltaNoManual(texto, m->second), std::vector<std::string>{})
        << "help: " << texto << "\nmanual: " << m->second;
  }
  const Saida versao = Roda({"--version"});
  EXPECT_EQ(versao.status, 0);
  EXPECT_EQ(versao.saida, std::string("leiaute-cheque ") + LEIAUTE_VERSAO + "\n");
  EXPECT_TRUE(Chamadas().empty());
}

TEST_F(LinhaComando, PastaDadaComC) {
  pasta_.Escreve("outra/LEIAUTE.TXT", "777 OUTRA\r\n");
  for (const char *opcao : {"-C", "--pasta"}) {
    std::filesystem::remove(pasta_ / "chamadas.txt");
    const Saida s =
        Roda({opcao, pasta_ / "outra", "--total", "--porta", "1", "--velocidade", "9600"});
    EXPECT_EQ(s.status, 0) << s.erros;
    EXPECT_EQ(Quadros(), (std::vector<std::string>{"*38|777 OUTRA"})) << opcao;
  }
  const Saida falta =
      Roda({"-C", pasta_ / "nenhuma", "--total", "--porta", "1", "--velocidade", "9600"});
  EXPECT_EQ(falta.status, 1);
  EXPECT_NE(falta.erros.find(pasta_ / "nenhuma"), std::string::npos) << falta.erros;
}

// A display that cannot be reached would end any program that tried to connect to it.
TEST_F(LinhaComando, NuncaUsaUmDisplay) {
  const Saida s = Roda(
      {"--total", "--porta", "1", "--velocidade", "9600", "--forca"},
      {{"DISPLAY", ":31999"}, {"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "nenhum-31999"}});
  EXPECT_EQ(s.status, 0) << s.erros;
  EXPECT_EQ(Quadros(), CasoChamado("total").quadros);
}

// A bank text outside ASCII reaches the load run as the window would pass it: the file's
// byte 0xC7 (windows-1252) matches the argument's UTF-8 "Ç".
TEST_F(LinhaComando, BancoForaDoAscii) {
  pasta_.Escreve("trabalho/LEIAUTE.TXT",
                 "001 AAA\r\n\xC7"
                 "01 CEDILHA\r\n");
  const Saida s = Roda({"--parcial", "Ç01", "--porta", "1", "--velocidade", "9600"});
  EXPECT_EQ(s.status, 0) << s.erros;
  EXPECT_EQ(Quadros(), (std::vector<std::string>{"*38|\\xc701 CEDILHA"}));
}

// A bank not found names at most ten of the codes the file has, each once, then how many more;
// the first line stays the end message alone.
TEST_F(LinhaComando, BancoNaoEncontradoMostraOsCodigos) {
  std::string leiaute;
  for (int i = 1; i <= 12; ++i) leiaute += (i < 10 ? "00" : "0") + std::to_string(i) + " X\r\n";
  leiaute += "001 REPETIDO\r\n";
  pasta_.Escreve("trabalho/LEIAUTE.TXT", leiaute);
  const Saida s = Roda({"--parcial", "z05", "--porta", "1", "--velocidade", "9600", "--forca"});
  EXPECT_EQ(s.status, 4) << s.erros;
  EXPECT_EQ(s.saida, "Banco não encontrado no LEIAUTE.TXT!!!\n");
  EXPECT_NE(s.erros.find("códigos no LEIAUTE.TXT: 001, 002, 003, 004, 005, 006, 007, 008, 009, "
                         "010 e mais 2\n"),
            std::string::npos)
      << s.erros;
  EXPECT_TRUE(Quadros().empty());
}

// Several banks are one run: one log line with the list as given, the commands in the file's
// order, and the count of banks as what the run was to send.
TEST_F(LinhaComando, VariosBancosSaoUmaLinhaNoRegistro) {
  ASSERT_EQ(Roda({"--parcial", "ABC", "--parcial", "002,001", "--porta", "1", "--velocidade",
                  "9600", "--forca"})
                .status,
            0);
  ASSERT_EQ(Registro().size(), 1u);
  const auto j = nlohmann::json::parse(Registro()[0]);
  EXPECT_EQ(j["tipo"], "Parcial");
  EXPECT_EQ(j["banco"], "ABC,002,001");
  EXPECT_EQ(j["previstos"], 3);
  EXPECT_EQ(j["comandos"], nlohmann::json::parse(R"([{"codigo":"001","resultado":1},
      {"codigo":"002","resultado":1},{"codigo":"ABC","resultado":1}])"));
  // A list with a bank the file lacks is logged too, with nothing sent.
  std::filesystem::remove(pasta_ / "chamadas.txt");
  EXPECT_EQ(
      Roda({"--parcial", "001,777", "--porta", "1", "--velocidade", "9600", "--forca"}).status, 4);
  ASSERT_EQ(Registro().size(), 2u);
  const auto k = nlohmann::json::parse(Registro()[1]);
  EXPECT_EQ(k["banco"], "001,777");
  EXPECT_EQ(k["enviados"], 0);
  EXPECT_NE(k["mensagem"].get<std::string>().find("Sem linha: 777"), std::string::npos);
  EXPECT_TRUE(Chamadas().empty());
}

// A library that cannot be found: the program copied where its own folder has none.
TEST_F(LinhaComando, SemBiblioteca) {
  std::filesystem::create_directories(pasta_ / "prog/bin");
  std::filesystem::copy_file(caminho::kLeiauteCheque, pasta_ / "prog/bin/leiaute-cheque");
  auto a = Ambiente();
  a["LD_LIBRARY_PATH"] = pasta_ / "vazia";
  const Saida s = Executa(pasta_ / "prog/bin/leiaute-cheque",
                          {"--total", "--porta", "1", "--velocidade", "9600", "--forca"}, a,
                          pasta_ / "trabalho");
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.erros.find("libQuorvel.so"), std::string::npos) << s.erros;
  EXPECT_EQ(s.saida, "");
  // With --json the object says that no library was in use.
  const Saida j = Executa(pasta_ / "prog/bin/leiaute-cheque",
                          {"--total", "--porta", "1", "--velocidade", "9600", "--forca", "--json"},
                          a, pasta_ / "trabalho");
  EXPECT_EQ(nlohmann::json::parse(j.saida)["biblioteca"], "") << j.saida;
}

// ---- the load log ----

TEST_F(LinhaComando, CadaCargaAcrescentaUmaLinha) {
  EXPECT_EQ(Roda({"--parcial", "ABC", "--porta", "3", "--velocidade", "57600", "--forca"},
                 {{"TZ", "<-03>3"}})
                .status,
            0);
  ASSERT_EQ(Registro().size(), 1u);
  const auto j = nlohmann::json::parse(Registro()[0]);
  EXPECT_EQ(j["origem"], "linha de comando");
  // Local time with the zone's offset (TZ as a technician's machine in Brasília sets it).
  for (const char *chave : {"inicio", "fim"})
    EXPECT_TRUE(std::regex_match(j[chave].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d-03:00)")))
        << chave << ' ' << j[chave];
  EXPECT_LE(j["inicio"].get<std::string>(), j["fim"].get<std::string>());
  // What was sent, from where, by which program on which machine: the file's SHA-256 as
  // sha256sum gives it, the absolute folder, the version and the host name.
  EXPECT_EQ(j["sha256"], Sha256sum(pasta_ / "trabalho/LEIAUTE.TXT"));
  EXPECT_EQ(j["pasta"], pasta_ / "trabalho");
  EXPECT_EQ(j["versao"], LEIAUTE_VERSAO);
  char maquina[256] = {};
  ASSERT_EQ(gethostname(maquina, sizeof maquina - 1), 0);
  EXPECT_EQ(j["maquina"], maquina);
  // The fake, as a vendor's library, does not tell which device it opened.
  EXPECT_EQ(j["dispositivo"], "");
  EXPECT_EQ(j["tipo"], "Parcial");
  EXPECT_EQ(j["banco"], "ABC");
  EXPECT_EQ(j["porta"], 3);
  EXPECT_EQ(j["velocidade"], 57600);
  EXPECT_EQ(j["status"], 0);
  EXPECT_EQ(j["mensagem"], "Alteração Concluída !!!");
  EXPECT_EQ(j["comandos"], nlohmann::json::parse(R"([{"codigo":"ABC","resultado":1}])"));
  // The library that was in use, by its absolute path: here the fake found on LD_LIBRARY_PATH.
  EXPECT_EQ(j["biblioteca"], std::string(caminho::kFakePasta) + "/libQuorvel.so");

  EXPECT_EQ(Roda({"--parcial", "999", "--porta", "1", "--velocidade", "9600", "--forca"}).status,
            4);
  ASSERT_EQ(Registro().size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(Registro()[1])["status"], 4);
  // The folder is private: it tells which printers were loaded.
  EXPECT_EQ(std::filesystem::status(pasta_ / "estado/leiaute-cheque").permissions(),
            std::filesystem::perms::owner_all);
}

// A load that failed before sending anything is logged too, as status 1 with its message: an
// open refused, a file missing, unreadable or over the limit (read before the port is opened,
// so the library is not even loaded); --verifica writes no line.
TEST_F(LinhaComando, FalhasAntesDeEnviarSaoRegistradas) {
  struct CasoFalha {
    const char *nome;
    std::function<void()> prepara;
    std::string resultados;  // FAKE_QUORVEL_RESULTADOS
    std::string mensagem;    // the start of the logged message
    bool leu = false;        // the file was read: the port was opened, on the file's bytes
  };
  const CasoFalha casos[] = {
      {"porta recusada", [] {}, "ECFOpenSerial=-4",
       "Erro Ao Abrir a Porta: Com 1 a 9600 bit/s (ECFOpenSerial devolveu -4)", true},
      {"arquivo ausente", [this] { std::filesystem::remove(pasta_ / "trabalho/LEIAUTE.TXT"); }, "",
       "Arquivo não encontrado: LEIAUTE.TXT na pasta " + std::string(pasta_ / "trabalho")},
      {"pasta no lugar do arquivo",
       [this] {
         std::filesystem::remove(pasta_ / "trabalho/LEIAUTE.TXT");
         std::filesystem::create_directory(pasta_ / "trabalho/LEIAUTE.TXT");
       },
       "", "Não foi possível ler o arquivo LEIAUTE.TXT: é uma pasta"},
      {"acima do limite",
       [this] { pasta_.Escreve("trabalho/LEIAUTE.TXT", std::string(32768, 'x')); }, "",
       "Estouro: o arquivo LEIAUTE.TXT tem 32768 bytes"},
  };
  EXPECT_EQ(Roda({"--verifica"}).status, 3);
  EXPECT_FALSE(std::filesystem::exists(pasta_ / "estado/leiaute-cheque/cargas.jsonl"));
  size_t linhas = 0;
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    std::filesystem::remove_all(pasta_ / "trabalho/LEIAUTE.TXT");
    std::filesystem::remove(pasta_ / "chamadas.txt");
    pasta_.Escreve("trabalho/LEIAUTE.TXT", kLeiaute);
    c.prepara();
    std::map<std::string, std::string> extra;
    if (!c.resultados.empty()) extra["FAKE_QUORVEL_RESULTADOS"] = c.resultados;
    const Saida s = Roda({"--total", "--porta", "1", "--velocidade", "9600", "--forca"}, extra);
    EXPECT_EQ(s.status, 1) << s.erros;
    const auto registro = Registro();
    ASSERT_EQ(registro.size(), ++linhas);
    const auto j = nlohmann::json::parse(registro.back());
    EXPECT_EQ(j["status"], 1);
    EXPECT_EQ(j["mensagem"].get<std::string>().rfind(c.mensagem, 0), 0u) << j["mensagem"];
    EXPECT_EQ(j["enviados"], 0);
    EXPECT_EQ(j["comandos"], nlohmann::json::array());
    EXPECT_EQ(j["sha256"], c.leu ? Sha256sum(pasta_ / "trabalho/LEIAUTE.TXT") : "");
    EXPECT_EQ(j["porta"], 1);
    EXPECT_EQ(j["pasta"], pasta_ / "trabalho");
    EXPECT_EQ(j["biblioteca"], c.leu ? std::string(caminho::kFakePasta) + "/libQuorvel.so" : "");
    if (!c.leu) {
      EXPECT_TRUE(Chamadas().empty()) << "the port is not opened";
    }
  }
}

TEST_F(LinhaComando, SemXdgStateHomeUsaAPastaDoUsuario) {
  auto a = Ambiente();
  a.erase("XDG_STATE_HOME");
  const Saida s = Executa(caminho::kLeiauteCheque,
                          {"--total", "--porta", "1", "--velocidade", "9600", "--forca"}, a,
                          pasta_ / "trabalho");
  EXPECT_EQ(s.status, 0) << s.erros;
  EXPECT_EQ(Linhas(pasta_.Le("casa/.local/state/leiaute-cheque/cargas.jsonl")).size(), 1u);
}

// A file where the log's folder should be: the load's result, output and frames are those of
// a load with a working log, and the log's failure is said once on standard error.
TEST_F(LinhaComando, RegistroImpossivelNaoMudaACarga) {
  const std::vector<std::string> args = {"--total", "--porta", "1",     "--velocidade",
                                         "9600",    "--forca", "--json"};
  const std::map<std::string, std::string> naoConfirma = {
      {"FAKE_QUORVEL_RESULTADOS", "ECFReadSerial=" + kOnze}};
  const Saida boa = Roda(args, naoConfirma);
  const auto quadrosBons = Quadros();
  std::filesystem::remove(pasta_ / "chamadas.txt");

  pasta_.Escreve("bloqueado/leiaute-cheque", "not a folder");
  auto extra = naoConfirma;
  extra["XDG_STATE_HOME"] = pasta_ / "bloqueado";
  const Saida s = Roda(args, extra);

  EXPECT_EQ(s.status, 3);
  EXPECT_EQ(s.status, boa.status);
  EXPECT_EQ(s.saida, boa.saida);
  EXPECT_EQ(Quadros(), quadrosBons);
  const std::string aviso = "Registro de cargas não gravado";
  const auto onde = s.erros.find(aviso);
  ASSERT_NE(onde, std::string::npos) << s.erros;
  EXPECT_EQ(s.erros.find(aviso, onde + 1), std::string::npos) << s.erros;
  EXPECT_NE(s.erros.find(pasta_ / "bloqueado/leiaute-cheque"), std::string::npos) << s.erros;
}

// Programs appending at once each land whole lines: long ones, so that a line written in
// pieces would show.
TEST_F(LinhaComando, CargasSimultaneasNaoSeMisturam) {
  std::string grande;
  for (int i = 0; i < 400; ++i) grande += std::to_string(100 + i) + " LEIAUTE\r\n";
  pasta_.Escreve("trabalho/LEIAUTE.TXT", grande);
  constexpr int kProgramas = 4;
  std::vector<std::unique_ptr<Processo>> processos;
  processos.reserve(kProgramas);
  for (int i = 0; i < kProgramas; ++i)
    processos.push_back(std::make_unique<Processo>(
        caminho::kLeiauteCheque,
        std::vector<std::string>{"--total", "--porta", std::to_string(i + 1), "--velocidade",
                                 "9600"},
        Ambiente(), pasta_ / "trabalho"));
  for (auto &p : processos) EXPECT_EQ(p->Termina().status, 0);
  const auto linhas = Registro();
  ASSERT_EQ(linhas.size(), static_cast<size_t>(kProgramas));
  std::set<int> portas;
  for (const auto &l : linhas) {
    const auto j = nlohmann::json::parse(l);
    EXPECT_EQ(j["comandos"].size(), 400u);
    portas.insert(j["porta"].get<int>());
  }
  EXPECT_EQ(portas.size(), static_cast<size_t>(kProgramas));
}

// ---- --historico ----

// Loads of several statuses through the program itself, then the history of them: the table,
// oldest first, and with --json the very lines of the log. No library is loaded to read it.
TEST_F(LinhaComando, HistoricoDasCargasFeitas) {
  const Saida vazio = Roda({"--historico"});
  EXPECT_EQ(vazio.status, 0);
  EXPECT_EQ(vazio.saida, "nenhuma carga registrada em " +
                             pasta_ / "estado/leiaute-cheque/cargas.jsonl" +
                             " nem no diário do sistema\n");

  const std::map<std::string, std::string> tz = {{"TZ", "<-03>3"}};
  auto comResultados = [&](const std::string &r) {
    auto extra = tz;
    extra["FAKE_QUORVEL_RESULTADOS"] = r;
    return extra;
  };
  EXPECT_EQ(Roda({"--total", "--porta", "1", "--velocidade", "9600", "--forca"}, tz).status, 0);
  EXPECT_EQ(
      Roda({"--parcial", "999", "--porta", "2", "--velocidade", "9600", "--forca"}, tz).status, 4);
  EXPECT_EQ(Roda({"--total", "--porta", "1", "--velocidade", "9600", "--forca"},
                 comResultados("ECFReadSerial=1,0,0,0,0,0,0,0,0,0,0,0"))
                .status,
            3);
  EXPECT_EQ(Roda({"--parcial", "002", "--porta", "3", "--velocidade", "9600", "--forca"},
                 comResultados("ECFOpenSerial=-5"))
                .status,
            1);
  // Refused by the check of the file: nothing sent, the file's fingerprint kept all the same.
  EXPECT_EQ(Roda({"--total", "--porta", "1", "--velocidade", "9600"}, tz).status, 5);
  EXPECT_EQ(nlohmann::json::parse(Registro().back())["sha256"],
            Sha256sum(pasta_ / "trabalho/LEIAUTE.TXT"));
  std::filesystem::remove(pasta_ / "chamadas.txt");

  const Saida tabela = Roda({"--historico"}, {{"LD_LIBRARY_PATH", pasta_ / "vazia"}});
  EXPECT_EQ(tabela.status, 0) << tabela.erros;
  EXPECT_EQ(tabela.erros, "");
  const auto linhas = Linhas(tabela.saida);
  ASSERT_EQ(linhas.size(), 6u) << tabela.saida;
  EXPECT_TRUE(
      std::regex_match(linhas[0], std::regex("Data e hora          Usuário +Dispositivo     Pasta +"
                                             "Carga         Enviados  Não conf.  Status  "
                                             "SHA-256   Mensagem")))
      << linhas[0];
  // The folder (cut with "…" to its last characters when the machine's temporary folders are
  // long) and the first digits of the file's SHA-256 are those of the log's line.
  const std::regex linha(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  \S+ +-               (\S+) +(.{12})  +(\d+(?: de \d+)?)  +(\d+)  +(\d+)  ([0-9a-f]{8}|- {7})  (.*))");
  const auto gravadas = Registro();
  ASSERT_EQ(gravadas.size(), 5u);
  const std::vector<std::vector<std::string>> esperado = {
      {"Total       ", "5", "0", "0", "Alteração Concluída !!!"},
      {"Parcial 999 ", "0", "0", "4", "Banco não encontrado no LEIAUTE.TXT!!!"},
      {"Total       ", "5", "1", "3", "O ECF não confirmou 1 de 5 comandos!!!"},
      {"Parcial 002 ", "0", "0", "1",
       "Erro Ao Abrir a Porta: Com 3 a 9600 bit/s (ECFOpenSerial devolveu -5)"},
      {"Total       ", "0", "0", "5",
       std::string("Carga recusada: a verificação do LEIAUTE.TXT achou o que muda o que o ECF ") +
           "recebe (2 achados); nada foi enviado. Corrija o arquivo, ou use --forca para enviar "
           "assim mesmo"},
  };
  const std::string trabalho = pasta_ / "trabalho";
  for (size_t i = 0; i < esperado.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(linhas[i + 1], m, linha)) << linhas[i + 1];
    const std::string pasta = m[1];
    EXPECT_TRUE(pasta == trabalho ||
                (pasta.starts_with("…") && trabalho.ends_with(pasta.substr(3))))
        << pasta;
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(m[k + 2], esperado[i][k]) << i;
    EXPECT_EQ(m[7], esperado[i][4]) << i;
    const std::string sha256 = nlohmann::json::parse(gravadas[i])["sha256"];
    EXPECT_EQ(m[6], sha256.empty() ? "-       " : sha256.substr(0, 8)) << i;
  }

  const auto registro = Registro();
  const Saida json = Roda({"--historico", "2", "--json"});
  EXPECT_EQ(json.status, 0);
  // The log's lines, each with who ran it (this user, from their own log).
  const auto mostradas = Linhas(json.saida);
  ASSERT_EQ(mostradas.size(), 2u) << json.saida;
  for (size_t i = 0; i < 2; ++i) {
    auto j = nlohmann::json::parse(mostradas[i]);
    EXPECT_EQ(j["fonte"], "usuario");
    EXPECT_EQ(j["uid"], getuid());
    EXPECT_FALSE(j["usuario"].get<std::string>().empty());
    for (const char *chave : {"fonte", "uid", "usuario"}) j.erase(chave);
    EXPECT_EQ(j, nlohmann::json::parse(registro[3 + i]));
  }
  EXPECT_TRUE(Chamadas().empty()) << "reading the history touched the library";
}

// Without N, the last 20; a bad line is skipped and counted, the table goes on.
TEST_F(LinhaComando, HistoricoPadraoSaoAsUltimasVinte) {
  std::string log;
  for (int i = 1; i <= 25; ++i) {
    log += nlohmann::json{{"inicio", "2026-12-13T18:00:" + std::string(i < 10 ? "0" : "") +
                                         std::to_string(i) + "-03:00"},
                          {"tipo", "Total"},
                          {"enviados", i},
                          {"nao_confirmados", 0},
                          {"status", 0},
                          {"mensagem", "carga " + std::to_string(i)}}
               .dump() +
           "\n";
    if (i == 22) log += "{linha estragada\n";
  }
  pasta_.Escreve("estado/leiaute-cheque/cargas.jsonl", log);
  const Saida s = Roda({"--historico"});
  EXPECT_EQ(s.status, 0);
  const auto linhas = Linhas(s.saida);
  ASSERT_EQ(linhas.size(), 21u);
  EXPECT_NE(linhas[1].find("2026-12-13 18:00:06"), std::string::npos) << linhas[1];
  EXPECT_TRUE(linhas[1].ends_with("carga 6")) << linhas[1];
  EXPECT_TRUE(linhas[20].ends_with("carga 25")) << linhas[20];
  EXPECT_NE(s.erros.find("1 linha ilegível do registro de cargas ignorada"), std::string::npos)
      << s.erros;
}

// The peak memory of the largest child process waited for so far, in KiB: a run's peak shows
// when it rises above that of the runs before it. A child's figure is never below this
// process's own peak at the time it was started (Linux hands the spawning process's peak on
// through the exec), so this process must stay below the program's own peak to measure it:
// PicoDesteProcesso.
long PicoDosFilhos() {
  rusage r{};
  getrusage(RUSAGE_CHILDREN, &r);
  return static_cast<long>(r.ru_maxrss);
}

long PicoDesteProcesso() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<long>(r.ru_maxrss);
}

// Writes `c` `n` times to `f` a block at a time: large files are written without holding them.
void EscreveRepetido(std::ostream &f, char c, size_t n) {
  const std::string bloco(size_t{1} << 16, c);
  for (; n >= bloco.size(); n -= bloco.size()) f << bloco;
  f << bloco.substr(0, n);
}

// The longest line of the load log that --historico reads; longer ones are skipped unread.
constexpr size_t kMaiorLinhaDoRegistro = size_t{8} << 20;

// A large log is read to its end holding only the last lines: its size does not show in the
// program's peak memory.
TEST_F(LinhaComando, HistoricoEmMemoriaLimitada) {
  const std::string umaLinha = nlohmann::json{{"inicio", "2026-12-13T18:02:11-03:00"},
                                              {"tipo", "Total"},
                                              {"enviados", 1},
                                              {"nao_confirmados", 0},
                                              {"status", 0},
                                              {"mensagem", std::string(400, 'm')}}
                                   .dump() +
                               "\n";
  pasta_.Escreve("estado/leiaute-cheque/cargas.jsonl", umaLinha);
  // Under AddressSanitizer freed memory waits in its quarantine (up to 256 MB) and would count
  // as held: the program's own holding is what is measured. Other builds ignore the variable.
  const char *asan = std::getenv("ASAN_OPTIONS");
  const std::map<std::string, std::string> semQuarentena = {
      {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":quarantine_size_mb=0"}};
  ASSERT_EQ(Roda({"--historico", "5"}, semQuarentena).status, 0);
  const long base = PicoDosFilhos();

  {
    std::ofstream f(pasta_ / "estado/leiaute-cheque/cargas.jsonl", std::ios::binary);
    for (int i = 0; i < 70000; ++i) f << umaLinha;  // about 30 MB
  }
  const Saida s = Roda({"--historico", "5"}, semQuarentena);
  const long acima = PicoDosFilhos() - base;
  EXPECT_EQ(s.status, 0) << s.erros;
  EXPECT_EQ(Linhas(s.saida).size(), 6u);
  EXPECT_LT(acima, 4 * 1024) << "the history's peak rose by " << acima << " KiB";

  // Lines of a load's fields nested millions deep, each just under the longest line kept: the
  // nesting is refused before it is parsed (a parse would take some 40 bytes per level), so
  // only the line being read is held.
  {
    const size_t niveis = (kMaiorLinhaDoRegistro - umaLinha.size()) / 2 - 16;
    // The line without its closing brace and its end.
    const std::string inicio = umaLinha.substr(0, umaLinha.size() - 2) + ",\"x\":";
    std::ofstream f(pasta_ / "estado/leiaute-cheque/cargas.jsonl", std::ios::binary);
    f << umaLinha;
    for (int i = 0; i < 3; ++i) {
      f << inicio;
      EscreveRepetido(f, '[', niveis);
      EscreveRepetido(f, ']', niveis);
      f << "}\n";
    }
  }
  ASSERT_LT(PicoDesteProcesso(), base)
      << "this test's own peak would show as the program's: it must write the logs in pieces";
  const Saida funda = Roda({"--historico", "5"}, semQuarentena);
  const long acimaFunda = PicoDosFilhos() - base;
  EXPECT_EQ(funda.status, 0) << funda.erros;
  EXPECT_EQ(Linhas(funda.saida).size(), 2u);
  EXPECT_NE(funda.erros.find("3 linhas ilegíveis"), std::string::npos) << funda.erros;
  // The line being read (8 MiB) and its buffer's growth (the old and the doubled buffer at once),
  // with room for an allocator's own overhead (AddressSanitizer's is about 1.5 MiB here); a
  // parse of the nesting would take some 160 MiB.
  EXPECT_LT(acimaFunda, 4 * static_cast<long>(kMaiorLinhaDoRegistro / 1024))
      << "the history's peak rose by " << acimaFunda << " KiB";
}

// ---- --verifica ----

std::string Repete(char c, size_t n) {
  return std::string(n, c);
}

// More than 32,767 bytes of well-formed lines with distinct codes.
std::string AcimaDoLimite() {
  std::string r;
  for (int i = 0; r.size() <= 32767; ++i) r += std::to_string(100 + i) + Repete('x', 60) + "\r\n";
  return r;
}

struct CasoVerifica {
  const char *nome;
  std::string conteudo;
  int status;
  std::vector<std::string> comeco;  // each line of standard output starts so, in order
};

// Test names alone in the output, not the bytes of the case.
void PrintTo(const CasoVerifica &c, std::ostream *os) {
  *os << c.nome;
}

const CasoVerifica kVerificacoes[] = {
    {"limpo", "001 A\r\n002 B\r\n003 C", 0, {"LEIAUTE.TXT: nada a apontar"}},
    {"so_lf", "001 A\n002 B\n", 3, {"LEIAUTE.TXT: tem quebras de linha LF mas nenhum CR"}},
    {"brancos",
     "001 A\r\n\r\n   \r\n002 B\r\n",
     3,
     {"LEIAUTE.TXT:2: linha em branco", "LEIAUTE.TXT:3: linha em branco"}},
    {"repetidos",
     "001 A\r\n002 B\r\n001 C\r\n001 D\r\n",
     3,
     {"LEIAUTE.TXT:3: código de banco \"001\" repetido (primeira vez na linha 1)",
      "LEIAUTE.TXT:4: código de banco \"001\" repetido (primeira vez na linha 1)"}},
    {"curta",
     "01\r\n001 A\r\n",
     3,
     {"LEIAUTE.TXT:1: linha com menos de três caracteres: código de banco \"01\""}},
    {"longa",
     "002" + Repete('x', 32761),
     3,
     {"LEIAUTE.TXT:1: linha de 32764 caracteres, longa demais"}},
    {"no_limite_de_um_quadro", "002" + Repete('x', 32760), 0, {"LEIAUTE.TXT: nada a apontar"}},
    {"acima_do_limite",
     AcimaDoLimite(),
     3,
     {"LEIAUTE.TXT: tem " + std::to_string(AcimaDoLimite().size()) +
      " bytes, acima do limite de 32767"}},
    {"tab_e_lf_solto",
     "001 A\tB\r\n002 C\nD\r\n",
     3,
     {"LEIAUTE.TXT:1: tabulação dentro da linha", "LEIAUTE.TXT:2: LF sem CR dentro da linha"}},
    {"vazio", "", 3, {"LEIAUTE.TXT: está vazio"}},
    // Lines as the load run's reader splits and trims them: a lone CR ends a line, spaces
    // around the text are not part of it, a code is taken after the leading spaces.
    {"cr_sozinho_e_espacos",
     "  001 A  \r\r   01   \r\n001B\r\n   \r",
     3,
     {"LEIAUTE.TXT:2: linha em branco",
      "LEIAUTE.TXT:3: linha com menos de três caracteres: "
      "código de banco \"01\"",
      "LEIAUTE.TXT:4: código de banco \"001\" repetido (primeira vez na linha 1)",
      "LEIAUTE.TXT:5: linha em branco"}},
    {"longa_entre_espacos",
     "  002" + Repete('x', 32761) + " ",
     3,
     {"LEIAUTE.TXT:1: linha de 32764 caracteres, longa demais"}},
    // A file over the limit is not read to its end: the size is all there is to say.
    {"acima_do_limite_com_linha_longa",
     "   002" + Repete('x', 32761) + "    \r\n" + "  003" + Repete('x', 32760) + "  ",
     3,
     {"LEIAUTE.TXT: tem 65540 bytes, acima do limite de 32767"}},
};

class Verificacoes : public LinhaComando, public ::testing::WithParamInterface<CasoVerifica> {};

TEST_P(Verificacoes, AchadosEStatus) {
  const CasoVerifica &c = GetParam();
  pasta_.Escreve("trabalho/LEIAUTE.TXT", c.conteudo);
  // No library on the path at all: the check must not need one.
  const Saida s = Roda({"--verifica"}, {{"LD_LIBRARY_PATH", pasta_ / "vazia"}});
  EXPECT_EQ(s.status, c.status) << s.erros;
  EXPECT_EQ(s.erros, "");
  const auto linhas = Linhas(s.saida);
  ASSERT_EQ(linhas.size(), c.comeco.size()) << s.saida;
  for (size_t i = 0; i < linhas.size(); ++i)
    EXPECT_EQ(linhas[i].rfind(c.comeco[i], 0), 0u) << linhas[i];
  EXPECT_TRUE(Chamadas().empty());
}

INSTANTIATE_TEST_SUITE_P(Tabela, Verificacoes, ::testing::ValuesIn(kVerificacoes),
                         [](const auto &caso) { return std::string(caso.param.nome); });

// A library that prints on standard output leaves the JSON whole: its text goes to standard
// error.
TEST_F(LinhaComando, BibliotecaQueEscreveNaSaidaNaoEstragaOJson) {
  const Saida s = Roda({"--total", "--porta", "1", "--velocidade", "9600", "--forca", "--json"},
                       {{"LD_LIBRARY_PATH", caminho::kFakeFalaPasta}});
  EXPECT_EQ(s.status, 0) << s.erros;
  nlohmann::json j;
  ASSERT_NO_THROW(j = nlohmann::json::parse(s.saida)) << s.saida;
  EXPECT_EQ(j["status"], 0);
  EXPECT_NE(s.erros.find("fake (stdio): ECFWriteSerial"), std::string::npos) << s.erros;
  EXPECT_NE(s.erros.find("fake (descritor 1): ECFReadSerial"), std::string::npos) << s.erros;
}

// A file far over the limit stops at its size, unread: a 100 MB file with no line end costs the
// process no more memory at its peak than a file of one short line.
TEST_F(LinhaComando, VerificaEmMemoriaLimitada) {
  pasta_.Escreve("trabalho/LEIAUTE.TXT", "001 A");
  ASSERT_EQ(Roda({"--verifica"}).status, 0);
  const long base = PicoDosFilhos();

  constexpr uintmax_t kTamanho = uintmax_t{100} * 1024 * 1024;
  pasta_.Escreve("trabalho/LEIAUTE.TXT", "001");
  std::filesystem::resize_file(pasta_ / "trabalho/LEIAUTE.TXT", kTamanho);  // zero bytes
  const Saida s = Roda({"--verifica"});
  const long acima = PicoDosFilhos() - base;
  EXPECT_EQ(s.status, 3) << s.erros;
  EXPECT_EQ(s.saida, "LEIAUTE.TXT: tem " + std::to_string(kTamanho) +
                         " bytes, acima do limite de 32767: uma carga falha antes de enviar "
                         "qualquer comando\n");
  EXPECT_LT(acima, 4 * 1024) << "the check's peak rose by " << acima << " KiB";
}

TEST_F(LinhaComando, VerificaSemArquivo) {
  std::filesystem::remove(pasta_ / "trabalho/LEIAUTE.TXT");
  const Saida s = Roda({"--verifica"});
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.erros.find("Arquivo não encontrado: LEIAUTE.TXT"), std::string::npos) << s.erros;
}

TEST_F(LinhaComando, VerificaEmJson) {
  const Saida s = Roda({"--verifica", "--json"});
  EXPECT_EQ(s.status, 3);
  const auto j = nlohmann::json::parse(s.saida);
  EXPECT_EQ(j["status"], 3);
  ASSERT_EQ(j["achados"].size(), 2u);
  EXPECT_EQ(j["achados"][0]["linha"], 3);  // 001 again
  EXPECT_EQ(j["achados"][1]["linha"], 4);  // blank
  EXPECT_EQ(j["achados"][0]["bloqueia"], true);
  EXPECT_EQ(j["achados"][1]["bloqueia"], true);
}

// ---- the check before sending ----

struct CasoRecusa {
  const char *nome;
  std::string conteudo;
  std::vector<bool> bloqueia;  // each finding of --verifica --json, in order
  int status;                  // of a load
  int statusComForca;          // of a load with --forca
};

void PrintTo(const CasoRecusa &c, std::ostream *os) {
  *os << c.nome;
}

std::string ComRepetido(const std::string &arquivo) {
  return arquivo + "100 DE NOVO\r\n";
}

// What changes what the printer receives refuses the load (5) and --forca sends it; what only
// informs sends. A file above 32,767 bytes stays the run's failure (1), whatever else it holds.
const CasoRecusa kRecusas[] = {
    {"limpo", "001 A\r\n002 B\r\n", {}, 0, 0},
    {"linha_em_branco", "001 A\r\n\r\n002 B\r\n", {true}, 5, 0},
    {"banco_repetido", "001 A\r\n001 B\r\n", {true}, 5, 0},
    {"linha_curta", "01\r\n001 A\r\n", {true}, 5, 0},
    {"so_lf", "001 A\n002 B\n", {true}, 5, 0},
    {"lf_dentro_da_linha", "001 A\r\n002 B\nC\r\n", {true}, 5, 0},
    // Forced, the line that does not fit a command is not written: the run's status 1.
    {"longa_demais", "002" + Repete('x', 32761), {true}, 5, 1},
    {"tabulacao", "001 A\tB\r\n", {false}, 0, 0},
    {"vazio", "", {false}, 0, 0},
    {"acima_do_limite", AcimaDoLimite(), {false}, 1, 1},
    {"acima_do_limite_e_repetido", ComRepetido(AcimaDoLimite()), {false}, 1, 1},
};

class Recusas : public LinhaComando, public ::testing::WithParamInterface<CasoRecusa> {};

TEST_P(Recusas, RecusaOuEnvia) {
  const CasoRecusa &c = GetParam();
  pasta_.Escreve("trabalho/LEIAUTE.TXT", c.conteudo);
  const auto verifica = nlohmann::json::parse(Roda({"--verifica", "--json"}).saida);
  std::vector<bool> bloqueia;
  for (const auto &a : verifica["achados"]) bloqueia.push_back(a["bloqueia"].get<bool>());
  EXPECT_EQ(bloqueia, c.bloqueia) << verifica.dump();

  const Saida s = Roda({"--total", "--porta", "1", "--velocidade", "9600"});
  EXPECT_EQ(s.status, c.status) << s.erros;
  if (c.status == 5) {
    EXPECT_TRUE(Chamadas().empty()) << "the library is not even loaded";
    EXPECT_EQ(s.saida, "");
    EXPECT_NE(s.erros.find("Carga recusada: a verificação do LEIAUTE.TXT achou o que muda o que "
                           "o ECF recebe"),
              std::string::npos)
        << s.erros;
    EXPECT_NE(s.erros.find("--forca para enviar assim mesmo"), std::string::npos) << s.erros;
    // Each finding that refused the file is named with its line.
    for (const auto &a : verifica["achados"]) {
      if (a["bloqueia"].get<bool>()) {
        EXPECT_NE(s.erros.find(a["texto"].get<std::string>()), std::string::npos) << s.erros;
      }
    }
    ASSERT_FALSE(Registro().empty()) << "a refused load is logged";
    const auto log = nlohmann::json::parse(Registro().back());
    EXPECT_EQ(log["status"], 5);
    EXPECT_EQ(log["enviados"], 0);
    EXPECT_EQ(log["origem"], "linha de comando");
  }
  if (c.status != 0) {
    EXPECT_TRUE(Quadros().empty()) << "nothing reached the printer";
  }

  std::filesystem::remove(pasta_ / "chamadas.txt");
  const Saida forcada = Roda({"--total", "--porta", "1", "--velocidade", "9600", "--forca"});
  EXPECT_EQ(forcada.status, c.statusComForca) << forcada.erros;
  if (c.status == 5 && c.statusComForca == 0) {
    EXPECT_FALSE(Quadros().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Tabela, Recusas, ::testing::ValuesIn(kRecusas),
                         [](const auto &caso) { return std::string(caso.param.nome); });

// A partial load checks the whole file too: the same file gives the same answer whichever
// bank is asked for.
TEST_F(LinhaComando, CargaParcialTambemVerifica) {
  const Saida s = Roda({"--parcial", "002", "--porta", "1", "--velocidade", "9600", "--json"});
  EXPECT_EQ(s.status, 5) << s.erros;
  const auto j = nlohmann::json::parse(s.saida);
  EXPECT_EQ(j["status"], 5);
  EXPECT_EQ(j["tipo"], "Parcial");
  EXPECT_EQ(j["achados"].size(), 2u);
  EXPECT_TRUE(Chamadas().empty());
}

// ---- usage ----

// An option too far from every other gets no guess.
TEST_F(LinhaComando, SemSugestaoQuandoNadaSeParece) {
  for (const char *opcao : {"--rapido", "-x", "--pt"}) {
    const Saida s = Roda({"--total", opcao});
    EXPECT_EQ(s.status, 2);
    EXPECT_EQ(s.erros, std::string("leiaute-cheque: opção desconhecida: ") + opcao +
                           "\nVeja leiaute-cheque --help\n");
  }
}

// The offending option or value is shown escaped, as every other message is: an argument that
// holds a terminal's escape (OSC to retitle the window, CSI, BEL) never reaches standard error raw.
TEST_F(LinhaComando, UsoMostraOArgumentoEscapado) {
  const struct {
    std::vector<std::string> args;
    const char *mostrado;  // what standard error must say of it
  } casos[] = {
      {{"--x\x1b]0;oi\x07"}, "opção desconhecida: --x\\x1b]0;oi\\x07"},
      {{"--total", "inesperado\x1b[2J"}, "argumento inesperado: inesperado\\x1b[2J"},
      {{"--total", "--porta", "\x1b[31m1", "--velocidade", "9600"},
       "valor inválido para --porta: \"\\x1b[31m1\" (use 1 a 5)"},
      {{"--parcial", "001", "--porta", "1", "--velocidade", "9600", "-C", "\x07"},
       nullptr},  // a folder is no usage error: said in the failure to enter it
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.args.front());
    const Saida s = Roda(c.args);
    EXPECT_EQ(s.erros.find('\x1b'), std::string::npos) << s.erros;
    EXPECT_EQ(s.erros.find('\x07'), std::string::npos) << s.erros;
    if (c.mostrado != nullptr) {
      EXPECT_EQ(s.status, 2);
      EXPECT_NE(s.erros.find(c.mostrado), std::string::npos) << s.erros;
    }
  }
}

// ---- the user's language ----

// A locale of Brazilian Portuguese that the test needs none installed for: the one the test
// fixture built once for every test (LEIAUTE_LOCPATH), or else one built here into a folder of
// the test's own (localedef), for a run outside ctest.
class Idioma : public LinhaComando {
 protected:
  static void SetUpTestSuite() {
    if (const char *pronta = std::getenv("LEIAUTE_LOCPATH"); pronta != nullptr && *pronta != 0) {
      locpath_ = pronta;
      return;
    }
    pasta_locales_ = std::make_unique<teste::PastaTemporaria>();
    locpath_ = pasta_locales_->Caminho().string();
    const Saida s = Executa("/usr/bin/localedef",
                            {"-i", "pt_BR", "-f", "UTF-8", *pasta_locales_ / "pt_BR.UTF-8"},
                            {{"PATH", "/usr/bin:/bin"}}, locpath_);
    ASSERT_EQ(s.status, 0) << s.erros;
  }
  static void TearDownTestSuite() { pasta_locales_.reset(); }

  Saida RodaEm(const std::string &lang, const std::vector<std::string> &args) const {
    return Roda(args, {{"LOCPATH", locpath_}, {"LC_ALL", lang}});
  }

  static std::unique_ptr<teste::PastaTemporaria> pasta_locales_;
  static std::string locpath_;
};
std::string Idioma::locpath_;
std::unique_ptr<teste::PastaTemporaria> Idioma::pasta_locales_;

// The system's own error text follows the locale; the program's own words do not change.
TEST_F(Idioma, TextoDoSistemaNoIdiomaDoUsuario) {
  const std::vector<std::string> args = {"-C", pasta_ / "nenhuma", "--total", "--porta",
                                         "1",  "--velocidade",     "9600"};
  const Saida pt = RodaEm("pt_BR.UTF-8", args);
  EXPECT_EQ(pt.status, 1);
  EXPECT_NE(pt.erros.find("não foi possível entrar na pasta"), std::string::npos) << pt.erros;
  EXPECT_NE(pt.erros.find("Arquivo ou diretório inexistente"), std::string::npos) << pt.erros;
  const Saida c = RodaEm("C", args);
  EXPECT_NE(c.erros.find("No such file or directory"), std::string::npos) << c.erros;
}

// Under a locale that writes 1.234,5 the numbers of --json, the messages and the progress stay
// as they are in C: the output is the same byte for byte.
TEST_F(Idioma, NumerosNaoMudamComOLocale) {
  std::string grande;
  for (int i = 0; i < 1000; ++i) grande += std::to_string(1000 + i).substr(1) + " L\r\n";
  pasta_.Escreve("trabalho/LEIAUTE.TXT", grande);  // 1000 distinct codes, 7000 bytes
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"--total", "--porta", "5", "--velocidade", "115200", "--json"},
        std::vector<std::string>{"--total", "--porta", "5", "--velocidade", "115200"},
        std::vector<std::string>{"--verifica", "--json"}}) {
    const Saida pt = RodaEm("pt_BR.UTF-8", args);
    const Saida c = RodaEm("C", args);
    EXPECT_EQ(pt.status, c.status);
    EXPECT_EQ(pt.saida, c.saida);
    EXPECT_EQ(pt.erros, c.erros);
  }
  const auto j = nlohmann::json::parse(
      RodaEm("pt_BR.UTF-8", {"--total", "--porta", "5", "--velocidade", "115200", "--json"}).saida);
  EXPECT_EQ(j["velocidade"], 115200);
  EXPECT_EQ(j["enviados"], 1000);
}

}  // namespace

// A result that cannot be written (a full disk behind standard output) is no success: the
// load itself went through and is logged as it went, but the status says the caller never
// got the answer.
TEST_F(LinhaComando, ResultadoQueNaoChegaDaStatus1) {
  const std::vector<std::vector<std::string>> pedidos = {
      {"--total", "--porta", "1", "--velocidade", "9600", "--forca"},
      {"--total", "--porta", "1", "--velocidade", "9600", "--forca", "--json"},
      {"--verifica"},
  };
  for (const auto &args : pedidos) {
    std::string comando = "exec \"$0\"";
    for (size_t i = 0; i < args.size(); ++i) comando += " \"$" + std::to_string(i + 1) + "\"";
    comando += " >/dev/full";
    std::vector<std::string> argv = {"-c", comando, caminho::kLeiauteCheque};
    argv.insert(argv.end(), args.begin(), args.end());
    const Saida s = Executa("/bin/sh", argv, Ambiente(), pasta_ / "trabalho");
    EXPECT_EQ(s.status, 1) << args.back();
    EXPECT_NE(s.erros.find("não pôde ser escrito"), std::string::npos) << s.erros;
  }
  for (const auto &linha : Registro()) EXPECT_EQ(nlohmann::json::parse(linha)["status"], 0);
  EXPECT_EQ(Registro().size(), 2u);
}

// A bank that begins with "-", joined to its option, is a bank like any other.
TEST_F(LinhaComando, BancoQueComecaComHifenJuntoDaOpcao) {
  pasta_.Escreve("trabalho/LEIAUTE.TXT", "001 AAA\r\n-01 HIFEN\r\n");
  const Saida s = Roda({"--parcial=-01", "--porta", "1", "--velocidade", "9600"});
  EXPECT_EQ(s.status, 0) << s.erros;
  EXPECT_EQ(Quadros(), std::vector<std::string>{"*38|-01 HIFEN"});
}

// A layout whose bank code holds terminal controls (ESC c resets a terminal, BEL rings it):
// the progress lines and the findings show them escaped, never raw.
TEST_F(LinhaComando, ControlesNaoChegamCrusAoTerminal) {
  pasta_.Escreve("trabalho/LEIAUTE.TXT",
                 "\x1b"
                 "c1 RESET\r\n0\a1 SINO\r\n");
  const Saida carga = Roda({"--total", "--porta", "1", "--velocidade", "9600", "--forca"});
  const Saida verifica = Roda({"--verifica"});
  EXPECT_EQ(carga.status, 0) << carga.erros;
  EXPECT_NE(carga.erros.find("Banco \\x1bc1: confirmado"), std::string::npos) << carga.erros;
  EXPECT_NE(carga.erros.find("Banco 0\\x071: confirmado"), std::string::npos) << carga.erros;
  for (const Saida &s : {carga, verifica})
    for (const std::string &texto : {s.saida, s.erros})
      for (char c : std::string("\x1b\a"))
        EXPECT_EQ(texto.find(c), std::string::npos) << "raw control byte in: " << texto;
  // The printer still gets the layout's own bytes (the fake records them escaped).
  EXPECT_EQ(Quadros(), (std::vector<std::string>{quorvel::Escapa("*38|\x1b"
                                                                 "c1 RESET"),
                                                 quorvel::Escapa("*38|0\a1 SINO")}));
}

// A command whose write could not be made never reached the printer: it is not counted as
// sent nor taken for the printer's silence. The load ends with status 1 and says why.
TEST_F(LinhaComando, ComandoNaoEscritoNaoContaComoEnviado) {
  struct Caso {
    const char *nome;
    std::string leiaute;
    std::string biblioteca;  // LD_LIBRARY_PATH
    std::string causa;       // a part of the message
    size_t naoEnviados;
    size_t linhas;  // of the file
  };
  // A file of one line of 32,767 bytes: it fits, but "*38|" and the line exceed 16 bits.
  const Caso casos[] = {
      {"linha_longa", "001" + std::string(32767 - 3, 'x'), caminho::kFakePasta,
       "linha 1 não enviada: longa demais para um comando", 1, 1},
      {"sem_ecfwriteserial", kLeiaute,
       std::filesystem::path(caminho::kFakeSemWrite).parent_path().string(),
       "linha 1 não enviada: a biblioteca não tem ECFWriteSerial", 5, 5},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    pasta_.Escreve("trabalho/LEIAUTE.TXT", c.leiaute);
    const Saida s = Roda({"--total", "--porta", "1", "--velocidade", "9600", "--forca", "--json"},
                         {{"LD_LIBRARY_PATH", c.biblioteca}});
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.erros.find(c.causa), std::string::npos) << s.erros;
    const auto j = nlohmann::json::parse(s.saida);
    EXPECT_EQ(j["status"], 1);
    EXPECT_EQ(j["nao_enviados"].size(), c.naoEnviados) << j.dump();
    // Each line of the file was either written (counted and listed with its result) or not.
    EXPECT_EQ(j["comandos"].size(), j["enviados"].get<size_t>()) << j.dump();
    EXPECT_EQ(j["enviados"].get<size_t>() + j["nao_enviados"].size(), c.linhas) << j.dump();
    EXPECT_EQ(j["enviados"].get<size_t>(), Quadros().size()) << "sent must be what was written";
    const auto log = nlohmann::json::parse(Registro().back());
    EXPECT_EQ(log["status"], 1);
    EXPECT_EQ(log["nao_enviados"], j["nao_enviados"]);
    std::filesystem::remove(pasta_ / "chamadas.txt");
  }
}

namespace {

// ---- the codes a load would see ----

struct CasoCodigos {
  const char *nome;
  std::optional<std::string> conteudo;  // none: no LEIAUTE.TXT
  int status;
  std::string saida;  // standard output exactly
  std::string erro;   // a part of standard error ("" asks for none at all)
};

void PrintTo(const CasoCodigos &c, std::ostream *os) {
  *os << c.nome;
}

const CasoCodigos kCodigos[] = {
    // The BOM is no part of the first code; blank lines give empty lines, repeats stay; a lone
    // CR ends a line, a lone LF does not.
    {"bom_repetidos_e_brancos",
     "\xEF\xBB\xBF"
     "001 A\r\n002 B\r\n   \r001 C\r\n",
     0, "001\n002\n\n001\n", ""},
    {"so_lf_e_uma_linha", "001 A\n002 B\n", 0, "001\n", ""},
    // Control characters and C1 bytes never reach the terminal raw.
    {"controles_escapados",
     "\t01 A\r\n\x1b"
     "c2 B\r\n\x81\x82X C",
     0, "\\x0901\n\\x1bc2\n\\u0081\xE2\x80\x9AX\n", ""},
    {"vazio", "", 0, "", ""},
    {"acima_do_limite", AcimaDoLimite(), 1, "", "Estouro: o arquivo LEIAUTE.TXT tem "},
    {"sem_arquivo", std::nullopt, 1, "", "Arquivo não encontrado: LEIAUTE.TXT na pasta "},
};

class Codigos : public LinhaComando, public ::testing::WithParamInterface<CasoCodigos> {};

TEST_P(Codigos, ComoACargaLe) {
  const CasoCodigos &c = GetParam();
  if (c.conteudo)
    pasta_.Escreve("trabalho/LEIAUTE.TXT", *c.conteudo);
  else
    std::filesystem::remove(pasta_ / "trabalho/LEIAUTE.TXT");
  const Saida s = Roda({"--codigos"}, {{"LD_LIBRARY_PATH", pasta_ / "vazia"}});
  EXPECT_EQ(s.status, c.status) << s.erros;
  EXPECT_EQ(s.saida, c.saida);
  if (c.erro.empty())
    EXPECT_EQ(s.erros, "");
  else
    EXPECT_NE(s.erros.find(c.erro), std::string::npos) << s.erros;
  EXPECT_TRUE(Chamadas().empty());
}

INSTANTIATE_TEST_SUITE_P(Tabela, Codigos, ::testing::ValuesIn(kCodigos),
                         [](const auto &caso) { return std::string(caso.param.nome); });

// The missing file's message names the folder searched, given with -C or not.
TEST_F(LinhaComando, CodigosComPastaEExclusivos) {
  pasta_.Escreve("outra/LEIAUTE.TXT", "003 X\r\n");
  const Saida s = Roda({"--codigos", "-C", pasta_ / "outra"});
  EXPECT_EQ(s.status, 0) << s.erros;
  EXPECT_EQ(s.saida, "003\n");
  pasta_.Escreve("sem_leiaute/OUTRO.TXT", "");
  const Saida vazia = Roda({"--codigos", "-C", pasta_ / "sem_leiaute"});
  EXPECT_EQ(vazia.status, 1);
  EXPECT_NE(vazia.erros.find("Arquivo não encontrado: LEIAUTE.TXT na pasta " +
                             std::filesystem::canonical(pasta_ / "sem_leiaute").string()),
            std::string::npos)
      << vazia.erros;
  for (const auto &outra : {"--total", "--verifica", "--historico"})
    EXPECT_EQ(Roda({"--codigos", outra}).status, 2) << outra;
  EXPECT_EQ(Roda({"--codigos", "--parcial", "001"}).status, 2);
}

// --verifica --json lists every line's code as a load sees it, and their number.
TEST_F(LinhaComando, VerificaEmJsonListaOsCodigos) {
  pasta_.Escreve("trabalho/LEIAUTE.TXT",
                 "\xEF\xBB\xBF"
                 "001 A\r\n\r\n  02\r\n001 B");
  const auto j = nlohmann::json::parse(Roda({"--verifica", "--json"}).saida);
  EXPECT_EQ(j["codigos"], nlohmann::json::parse(R"(["001", "", "02", "001"])")) << j.dump();
  EXPECT_EQ(j["linhas"], 4);
}

}  // namespace

namespace {

// ---- files whose bytes are not what the operator meant ----

class ArquivosComAchados : public LinhaComando,
                           public ::testing::WithParamInterface<teste::ArquivoComAchado> {};

// The check names each finding (and blocks on it), a load refuses the file (5) and sends
// nothing, and --forca sends the lines as the reader gives them (never the BOM), says what it
// overrode, and the log records it.
TEST_P(ArquivosComAchados, VerificaRecusaEForca) {
  const auto &c = GetParam();
  pasta_.Escreve("trabalho/LEIAUTE.TXT", c.bytes);
  const auto verifica = nlohmann::json::parse(Roda({"--verifica", "--json"}).saida);
  ASSERT_EQ(verifica["achados"].size(), c.achados.size()) << verifica.dump();
  for (size_t i = 0; i < c.achados.size(); ++i) {
    EXPECT_TRUE(verifica["achados"][i]["texto"].get<std::string>().starts_with(c.achados[i]))
        << verifica["achados"][i];
    EXPECT_EQ(verifica["achados"][i]["bloqueia"], true);
  }
  std::vector<std::string> codigos;
  for (const auto &codigo : verifica["codigos"])
    codigos.push_back(ParaTexto8(DeUtf8(codigo.get<std::string>())));
  EXPECT_EQ(codigos, c.codigos);
  EXPECT_EQ(verifica["linhas"], c.codigos.size());

  const std::vector<std::string> carga = {"--total",      "--porta", "1",
                                          "--velocidade", "9600",    "--json"};
  const Saida recusada = Roda(carga);
  EXPECT_EQ(recusada.status, c.achados.empty() ? 0 : 5) << recusada.erros;
  if (!c.achados.empty()) {
    EXPECT_TRUE(Chamadas().empty());
  }

  std::filesystem::remove(pasta_ / "chamadas.txt");
  auto comForca = carga;
  comForca.push_back("--forca");
  const Saida forcada = Roda(comForca);
  EXPECT_EQ(forcada.status, 0) << forcada.erros;
  std::vector<std::string> quadros;
  for (const auto &q : c.quadros) quadros.push_back(quorvel::Escapa(q));
  EXPECT_EQ(Quadros(), quadros);
  const auto j = nlohmann::json::parse(forcada.saida);
  const auto log = nlohmann::json::parse(Registro().back());
  if (c.achados.empty()) {
    EXPECT_FALSE(j.contains("forcada"));
    EXPECT_FALSE(log.contains("forcada"));
    return;
  }
  EXPECT_EQ(j["forcada"], true);
  EXPECT_EQ(log["forcada"], true);
  ASSERT_EQ(j["achados"].size(), c.achados.size());
  EXPECT_EQ(log["achados"], j["achados"]);
  EXPECT_NE(forcada.erros.find("--forca: enviado apesar de "), std::string::npos) << forcada.erros;
  EXPECT_EQ(log["sha256"], Sha256sum(pasta_ / "trabalho/LEIAUTE.TXT"));
}

INSTANTIATE_TEST_SUITE_P(Tabela, ArquivosComAchados,
                         ::testing::ValuesIn(teste::ArquivosComAchados()),
                         [](const auto &caso) { return std::string(caso.param.nome); });

}  // namespace
