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
    // The machine's log, when a test wants one, is in the test's folder: never /var/log's.
    const char *maquina = std::getenv("LEIAUTE_REGISTRO_MAQUINA");
    if (maquina != nullptr) maquinaAnterior_ = maquina;
    setenv("LEIAUTE_REGISTRO_MAQUINA", "", 1);
  }
  void TearDown() override {
    if (estadoAnterior_)
      setenv("XDG_STATE_HOME", estadoAnterior_->c_str(), 1);
    else
      unsetenv("XDG_STATE_HOME");
    if (maquinaAnterior_)
      setenv("LEIAUTE_REGISTRO_MAQUINA", maquinaAnterior_->c_str(), 1);
    else
      unsetenv("LEIAUTE_REGISTRO_MAQUINA");
  }

  teste::PastaTemporaria pasta_{"leiaute", teste::Atual::Sim};
  std::optional<std::string> estadoAnterior_;
  std::optional<std::string> maquinaAnterior_;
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

// The machine-wide log takes the same line as the user's when it exists; it is never created
// here (only the package makes it, with the rights that let the serial-port group append), and
// a failure to write it is said once and fails nothing.
TEST_F(RegistroAnexa, RegistroDaMaquinaAoLadoDoUsuario) {
  namespace fs = std::filesystem;
  const fs::path maquina = fs::current_path() / "maquina" / "cargas.jsonl";
  struct Caso {
    const char *nome;
    std::function<void()> prepara;
    int linhasNaMaquina;  // -1: no file there afterwards
    bool aviso;
    bool historicoNaMaquina;  // --historico reads the machine's log (and says if it cannot)
  };
  const Caso casos[] = {
      {"ausente", [] {}, -1, false, false},
      {"pasta_sem_registro", [&] { fs::create_directories(maquina.parent_path()); }, -1, false,
       false},
      {"existente",
       [&] {
         fs::create_directories(maquina.parent_path());
         std::ofstream(maquina).flush();
       },
       2, false, true},
      // A folder in the file's place: the append fails as it would for a user outside the group.
      {"nao_gravavel", [&] { fs::create_directories(maquina); }, -1, true, true},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    fs::remove_all(maquina.parent_path());
    fs::remove(log_);
    c.prepara();
    setenv("LEIAUTE_REGISTRO_MAQUINA", maquina.c_str(), 1);
    ASSERT_EQ(carga::registro::CaminhoRegistroMaquina(), maquina);
    testing::internal::CaptureStderr();
    carga::registro::Anexa(UmResumo(u"001"), "linha de comando");
    carga::registro::Anexa(UmResumo(u"002"), "linha de comando");
    const std::string erros = testing::internal::GetCapturedStderr();

    const std::string doUsuario = Le(log_);
    EXPECT_EQ(std::count(doUsuario.begin(), doUsuario.end(), '\n'), 2) << doUsuario;
    if (c.linhasNaMaquina < 0) {
      EXPECT_FALSE(fs::is_regular_file(maquina));
    } else {
      EXPECT_EQ(Le(maquina), doUsuario) << "the same lines in both logs";
    }
    // --historico reads the machine's log when there is one, else the user's.
    EXPECT_EQ(carga::registro::CaminhoHistorico(), c.historicoNaMaquina ? maquina : log_);
    if (c.aviso) {
      EXPECT_NE(erros.find("Registro de cargas da máquina não gravado"), std::string::npos)
          << erros;
      EXPECT_EQ(erros.find("Registro de cargas da máquina", erros.find('\n')), std::string::npos)
          << "warned more than once: " << erros;
    } else {
      EXPECT_EQ(erros, "");
    }
  }
  fs::remove_all(maquina.parent_path());

  // Unset, the package's place; set empty or relative, none at all.
  setenv("LEIAUTE_REGISTRO_MAQUINA", "relativo/cargas.jsonl", 1);
  EXPECT_EQ(carga::registro::CaminhoRegistroMaquina(), fs::path());
  setenv("LEIAUTE_REGISTRO_MAQUINA", "", 1);
  EXPECT_EQ(carga::registro::CaminhoRegistroMaquina(), fs::path());
  unsetenv("LEIAUTE_REGISTRO_MAQUINA");
  EXPECT_EQ(carga::registro::CaminhoRegistroMaquina(), "/var/log/leiaute-cheque/cargas.jsonl");
}
