// The load log's append under a hostile file system (a write cut short by a full disk, a FIFO
// where the log should be), and the context that every line carries whoever writes it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "loading/registro.h"
#include "loading/sha256.h"
#include "tests/support/pasta_temporaria.h"

namespace {

carga::registro::Resumo UmResumo(const std::u16string &banco) {
  carga::registro::Resumo r;
  r.pedido = {carga::Tipo::Parcial, banco, 1, 9600};
  r.inicio = "2026-01-01T00:00:00Z";
  r.resultado.comandos = {{banco.substr(0, 3), 2, 1, ""}};
  r.resultado.mensagem = "Alteração Concluída !!!";
  return r;
}

std::string Le(const std::filesystem::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class RegistroAnexa : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *antes = std::getenv("XDG_STATE_HOME");
    if (antes != nullptr) estadoAnterior_ = antes;
    setenv("XDG_STATE_HOME", (std::filesystem::current_path() / "estado").c_str(), 1);
    log_ = carga::registro::CaminhoRegistro();
  }
  void TearDown() override {
    if (estadoAnterior_)
      setenv("XDG_STATE_HOME", estadoAnterior_->c_str(), 1);
    else
      unsetenv("XDG_STATE_HOME");
  }

  teste::PastaTemporaria pasta_{"leiaute", teste::Atual::Sim};
  std::optional<std::string> estadoAnterior_;
  std::filesystem::path log_;
};

// The file-size limit makes the kernel write only part of the line, as a full disk does.
TEST_F(RegistroAnexa, LinhaCortadaNaoFicaPelaMetade) {
  carga::registro::Anexa(UmResumo(u"001"), "linha de comando");
  const std::string antes = Le(log_);
  ASSERT_FALSE(antes.empty());

  rlimit limite{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limite), 0);
  const rlimit apertado{static_cast<rlim_t>(antes.size() + 10), limite.rlim_max};
  const auto sinalAnterior = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &apertado), 0);
  EXPECT_THROW(carga::registro::Anexa(UmResumo(u"237"), "linha de comando"), std::runtime_error);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
  static_cast<void>(std::signal(SIGXFSZ, sinalAnterior));
  EXPECT_EQ(Le(log_), antes) << "a failed append left part of its line";

  // The next load's line stands on its own: every line of the log parses.
  carga::registro::Anexa(UmResumo(u"341"), "linha de comando");
  std::istringstream linhas(Le(log_));
  std::string linha;
  int n = 0;
  while (std::getline(linhas, linha)) {
    EXPECT_TRUE(nlohmann::json::accept(linha)) << linha;
    ++n;
  }
  EXPECT_EQ(n, 2);
}

// A FIFO in the log's place, with and without a reader: refused at once, never waited on.
TEST_F(RegistroAnexa, FifoERecusadaSemEsperar) {
  std::filesystem::create_directories(log_.parent_path());
  ASSERT_EQ(mkfifo(log_.c_str(), 0600), 0);
  EXPECT_THROW(carga::registro::Anexa(UmResumo(u"001"), "janela"), std::runtime_error);

  const int leitor = open(log_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(leitor, 0);
  try {
    carga::registro::Anexa(UmResumo(u"001"), "janela");
    ADD_FAILURE() << "a FIFO was taken for the log";
  } catch (const std::runtime_error &e) {
    EXPECT_NE(std::string(e.what()).find("não é um arquivo comum"), std::string::npos) << e.what();
  }
  char byte = 0;
  EXPECT_LE(read(leitor, &byte, 1), 0) << "the line was written into the FIFO";
  close(leitor);
}

// A line written through Anexa alone, as a load refused before sending is logged, carries the
// same context as a load's: the times (filled when the caller gave none), the program's version,
// the host, the absolute folder, the file's fingerprint and the device ("" with no library).
TEST_F(RegistroAnexa, CadaLinhaLevaOContextoDaTentativa) {
  const std::string leiaute = "001 AAA\r\n002 BBB\r\n";
  teste::PastaTemporaria::EscreveLeiaute(leiaute);
  carga::registro::Resumo r = UmResumo(u"001");
  r.inicio.clear();
  r.sha256 = carga::sha256::Hex(leiaute);  // the fingerprint of the bytes the caller read
  carga::registro::Anexa(r, "linha de comando");
  r.sha256 = "";  // the caller read no file
  r.inicio = "2026-12-13T18:02:11-03:00";
  r.fim = "2026-12-13T18:02:19-03:00";
  carga::registro::Anexa(r, "linha de comando");

  std::istringstream linhas(Le(log_));
  std::string texto;
  ASSERT_TRUE(std::getline(linhas, texto));
  const auto j = nlohmann::json::parse(texto);
  EXPECT_EQ(j["versao"], LEIAUTE_VERSAO);
  char maquina[HOST_NAME_MAX + 1] = {};
  ASSERT_EQ(gethostname(maquina, sizeof maquina - 1), 0);
  EXPECT_EQ(j["maquina"], maquina);
  EXPECT_EQ(j["pasta"], std::filesystem::current_path().string());
  EXPECT_EQ(j["sha256"], carga::sha256::Hex(leiaute));
  EXPECT_EQ(j["dispositivo"], "");
  EXPECT_EQ(j["origem"], "linha de comando");
  const std::regex local(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
  EXPECT_TRUE(std::regex_match(j["inicio"].get<std::string>(), local)) << j["inicio"];
  EXPECT_EQ(j["fim"], j["inicio"]);  // both filled at the moment of writing

  ASSERT_TRUE(std::getline(linhas, texto));
  const auto k = nlohmann::json::parse(texto);
  EXPECT_EQ(k["sha256"], "");
  EXPECT_EQ(k["inicio"], "2026-12-13T18:02:11-03:00");
  EXPECT_EQ(k["fim"], "2026-12-13T18:02:19-03:00");
}

// Local time with the zone's offset from UTC, whichever side of UTC and with minutes.
TEST_F(RegistroAnexa, HoraLocalComODesvioDoFuso) {
  const char *antes = std::getenv("TZ");
  const std::optional<std::string> tz = antes ? std::optional<std::string>(antes) : std::nullopt;
  struct Caso {
    const char *tz;
    const char *fim;
  };
  const Caso casos[] = {{"<-03>3", "-03:00"}, {"<+0530>-5:30", "+05:30"}, {"UTC0", "+00:00"}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.tz);
    setenv("TZ", c.tz, 1);
    tzset();
    const std::string agora = carga::registro::Agora();
    EXPECT_TRUE(agora.ends_with(c.fim)) << agora;
  }
  if (tz)
    setenv("TZ", tz->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace

// A link in the log's place, to a file another user chose or to nothing yet, is never written
// through: the append fails, naming the link, and the target is neither changed nor created.
TEST_F(RegistroAnexa, LinkNoLugarDoRegistroNaoESeguido) {
  namespace fs = std::filesystem;
  fs::create_directories(log_.parent_path());
  const fs::path alvo = fs::current_path() / "alvo";
  struct Caso {
    const char *nome;
    bool alvoExiste;
  };
  for (const Caso c : {Caso{"para_um_arquivo", true}, Caso{"pendente", false}}) {
    SCOPED_TRACE(c.nome);
    fs::remove(log_);
    fs::remove(alvo);
    if (c.alvoExiste) std::ofstream(alvo) << "conteúdo de outro\n";
    fs::create_symlink(alvo, log_);
    try {
      carga::registro::Anexa(UmResumo(u"001"), "linha de comando");
      ADD_FAILURE() << "the line went through the link";
    } catch (const std::runtime_error &e) {
      EXPECT_NE(std::string(e.what()).find("link simbólico"), std::string::npos) << e.what();
    }
    if (c.alvoExiste)
      EXPECT_EQ(Le(alvo), "conteúdo de outro\n");
    else
      EXPECT_FALSE(fs::exists(alvo)) << "the dangling link's target was created";
  }
}

// A last line left without its end (a half line someone appended) neither swallows the next
// load's line nor hides it from --historico: the new line stands on a line of its own.
TEST_F(RegistroAnexa, LinhaQuebradaNoFimNaoEngoleAProxima) {
  carga::registro::Anexa(UmResumo(u"001"), "linha de comando");
  std::ofstream(log_, std::ios::app) << "{\"x\":";
  carga::registro::Anexa(UmResumo(u"237"), "linha de comando");

  const auto u = carga::registro::UltimasLinhas(log_, 20);
  ASSERT_EQ(u.linhas.size(), 2U) << Le(log_);
  EXPECT_EQ(nlohmann::json::parse(u.linhas.back())["banco"], "237");
  EXPECT_EQ(u.ruins, 1U);
}

// The last lines come from the end of the log: a huge one (here 20 GB, sparse, with the loads at
// its end) is read in its last part only, so time and memory do not grow with it; a log whose
// last kMaisLido bytes hold no load says it was cut. (The timeout bounds what took minutes.)
TEST_F(RegistroAnexa, RegistroEnormeLidoSoNoFim) {
  namespace fs = std::filesystem;
  fs::create_directories(log_.parent_path());
  constexpr uintmax_t kVinteGb = uintmax_t{20} << 30;
  {
    std::ofstream(log_).flush();
    fs::resize_file(log_, kVinteGb);
  }
  carga::registro::Anexa(UmResumo(u"001"), "linha de comando");
  carga::registro::Anexa(UmResumo(u"002"), "linha de comando");
  const auto u = carga::registro::UltimasLinhas(log_, 1);
  ASSERT_EQ(u.linhas.size(), 1U);
  EXPECT_EQ(nlohmann::json::parse(u.linhas.front())["banco"], "002");
  EXPECT_FALSE(u.cortado);

  // Asked for more than the end holds: reading stops after kMaisLido bytes of zeros.
  const auto todas = carga::registro::UltimasLinhas(log_, 20);
  EXPECT_EQ(todas.linhas.size(), 2U);
  EXPECT_TRUE(todas.cortado);

  struct rusage uso {};
  ASSERT_EQ(getrusage(RUSAGE_SELF, &uso), 0);
  EXPECT_LT(uso.ru_maxrss, 256 * 1024) << "KiB at the peak";
  fs::remove(log_);
}

// Read from its end, the log gives the same lines as read from its start: lines split across
// the reader's blocks, blank lines, a first line without anything before it, a last one without
// its end.
TEST_F(RegistroAnexa, UltimasLinhasComoNaOrdemDoArquivo) {
  namespace fs = std::filesystem;
  fs::create_directories(log_.parent_path());
  std::vector<std::string> esperadas;
  std::string conteudo;
  for (int i = 0; i < 300; ++i) {
    carga::registro::Resumo r = UmResumo(u"001");
    r.resultado.mensagem = std::string(static_cast<size_t>(i * 37 % 1500), 'x');  // sizes vary
    r.inicio = "2026-12-13T18:02:11-03:00";
    carga::registro::Anexa(r, "linha de comando");
  }
  conteudo = Le(log_);
  std::istringstream todas(conteudo);
  for (std::string l; std::getline(todas, l);) esperadas.push_back(l);
  // Blank lines first and between, and the last line without its end.
  const size_t meio = conteudo.find('\n', conteudo.size() / 2) + 1;
  std::ofstream(log_, std::ios::trunc) << "\n\n"
                                       << conteudo.substr(0, meio) << "  \n"
                                       << conteudo.substr(meio, conteudo.size() - meio - 1);
  for (const size_t n : {size_t{1}, size_t{7}, size_t{299}, size_t{300}, size_t{1000}}) {
    SCOPED_TRACE(n);
    const auto u = carga::registro::UltimasLinhas(log_, n);
    const size_t k = std::min(n, esperadas.size());
    ASSERT_EQ(u.linhas.size(), k);
    EXPECT_TRUE(
        std::equal(u.linhas.begin(), u.linhas.end(), esperadas.end() - static_cast<long>(k)));
    EXPECT_EQ(u.ruins, 0U);
  }
}
