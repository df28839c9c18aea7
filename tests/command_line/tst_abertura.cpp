// The command line's open through the real stand-in (found in the program's private folder):
// each way an open fails (no permission, no device, a port that another program holds) is said
// with the device, the system's reason and what to do, and is logged as a status 1 line; a load
// that went through logs its device, the library and the SHA-256 of the file.
#include <dlfcn.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "caminhos.h"
#include "quorvel.h"
#include "tests/support/ambiente_tecnico.h"
#include "tests/support/pasta_temporaria.h"
#include "tests/support/processo.h"
#include "tests/support/sha256sum.h"
#include "tests/support/simulador.h"

using simulador::Simulador;

namespace {

// The user that the permission case runs as when the tests run as root: nobody, in no group.
constexpr uid_t kNinguem = 65534;

std::string NomeNinguem() {
  const passwd *p = getpwuid(kNinguem);
  return p != nullptr ? p->pw_name : std::to_string(kNinguem);
}

// The stand-in loaded into this process: a second program holding the port with its own lock.
struct OutroPrograma {
  OutroPrograma() {
    biblioteca = dlopen(caminho::kQuorvelSo, RTLD_NOW | RTLD_LOCAL);
    if (biblioteca == nullptr) throw std::runtime_error(dlerror());
    abre = reinterpret_cast<ECFOpenSerial_t>(dlsym(biblioteca, "ECFOpenSerial"));
    fecha = reinterpret_cast<ECFCloseSerial_t>(dlsym(biblioteca, "ECFCloseSerial"));
    if (abre == nullptr || fecha == nullptr) throw std::runtime_error("stand-in incomplete");
  }
  ~OutroPrograma() {
    fecha();
    dlclose(biblioteca);
  }
  OutroPrograma(const OutroPrograma &) = delete;
  OutroPrograma &operator=(const OutroPrograma &) = delete;

  void *biblioteca;
  ECFOpenSerial_t abre;
  ECFCloseSerial_t fecha;
};

class Abertura : public ::testing::Test {
 protected:
  void SetUp() override {
    pasta_.Escreve("trabalho/LEIAUTE.TXT", "001 AAA\r\n002 BBB\r\n");
    std::filesystem::create_directories(pasta_ / "estado");
  }

  // A technician's shell, without the fake: the program finds the stand-in in its own folder.
  std::map<std::string, std::string> Ambiente(const std::string &dispositivo) const {
    auto a = teste::AmbienteDoTecnico(pasta_);
    a.erase("LD_LIBRARY_PATH");
    a["QUORVEL_COM1"] = dispositivo;
    return a;
  }

  Saida Carrega(const std::string &dispositivo, bool comoNinguem = false) const {
    const std::vector<std::string> args = {"--total",      "--porta", "1",
                                           "--velocidade", "9600",    "--json"};
    if (!comoNinguem)
      return Executa(caminho::kLeiauteCheque, args, Ambiente(dispositivo), pasta_ / "trabalho");
    std::vector<std::string> argv = {"--reuid=" + std::to_string(kNinguem),
                                     "--regid=" + std::to_string(kNinguem), "--clear-groups",
                                     CopiaParaNinguem()};
    argv.insert(argv.end(), args.begin(), args.end());
    return Executa("/usr/bin/setpriv", argv, Ambiente(dispositivo), pasta_ / "trabalho");
  }

  // The program and the stand-in in their installed layout (bin/ and its private library
  // folder) inside the test's own folder: nobody may not reach the build tree, which can sit
  // under a folder closed to other users (a home of mode 0700, a mktemp -d folder). Gives the
  // program's path.
  std::string CopiaParaNinguem() const {
    namespace fs = std::filesystem;
    const fs::path bin = pasta_ / "programa/bin";
    const fs::path lib = (bin / BIN_PARA_LIB).lexically_normal();
    if (!fs::exists(bin / "leiaute-cheque")) {
      fs::create_directories(bin);
      fs::create_directories(lib);
      fs::copy_file(caminho::kLeiauteCheque, bin / "leiaute-cheque");
      fs::copy_file(caminho::kQuorvelSo, lib / fs::path(caminho::kQuorvelSo).filename());
      for (const fs::path &pasta : {bin, lib})
        for (fs::path p = pasta; p != pasta_.Caminho(); p = p.parent_path())
          fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    }
    return bin / "leiaute-cheque";
  }

  // The stand-in that the program run as `comoNinguem` loads.
  std::string Biblioteca(bool comoNinguem) const {
    if (!comoNinguem) return caminho::kQuorvelSo;
    const std::filesystem::path lib =
        (std::filesystem::path(pasta_ / "programa/bin") / BIN_PARA_LIB).lexically_normal();
    return lib / std::filesystem::path(caminho::kQuorvelSo).filename();
  }

  nlohmann::json UltimaLinhaDoRegistro() const {
    const std::string log = pasta_.Le("estado/leiaute-cheque/cargas.jsonl");
    if (log.empty()) throw std::runtime_error("no load log");
    return nlohmann::json::parse(log.substr(log.rfind('\n', log.size() - 2) + 1));
  }

  teste::PastaTemporaria pasta_;
};

struct Caso {
  const char *nome;
  // Makes the device fail the open (and undoes what must be undone when `desfaz` is set);
  // gives the device's path and whether the program must run as another user.
  std::function<std::string(Simulador &, std::unique_ptr<OutroPrograma> &, bool &)> prepara;
  int16_t codigo;
  std::vector<std::string> partes;  // of the message, with DEV for the device
};

std::string Substitui(std::string texto, const std::string &dispositivo) {
  for (size_t p; (p = texto.find("DEV")) != std::string::npos;) texto.replace(p, 3, dispositivo);
  return texto;
}

}  // namespace

// As root the device is a port of the serial-port group that nobody, outside every group, may
// not open; as another user it is a device that its owner closed to everyone.
TEST_F(Abertura, CadaFalhaDizDispositivoMotivoEOQueFazer) {
  const bool root = geteuid() == 0;
  if (root) {
    // The program runs as nobody: it must reach its folder and write its log.
    std::filesystem::permissions(pasta_.Caminho(), std::filesystem::perms::owner_all |
                                                       std::filesystem::perms::group_exec |
                                                       std::filesystem::perms::others_exec);
    ASSERT_EQ(chown((pasta_ / "estado").c_str(), kNinguem, kNinguem), 0) << std::strerror(errno);
  }
  const Caso casos[] = {
      {"sem permissão",
       [root](Simulador &sim, std::unique_ptr<OutroPrograma> &, bool &comoNinguem) {
         const std::string &dev = sim.Dispositivo();
         if (root) {
           const group *dialout = getgrnam("dialout");
           if (chown(dev.c_str(), 0, dialout != nullptr ? dialout->gr_gid : 0) != 0 ||
               chmod(dev.c_str(), 0660) != 0)
             throw std::runtime_error("cannot close " + dev + ": " + std::strerror(errno));
           comoNinguem = true;
         } else if (chmod(dev.c_str(), 0) != 0) {
           throw std::runtime_error("cannot close " + dev + ": " + std::strerror(errno));
         }
         return dev;
       },
       QUORVEL_SEM_PERMISSAO,
       {"Erro Ao Abrir a Porta: Com 1 a 9600 bit/s (ECFOpenSerial devolveu -6): sem permissão "
        "para abrir DEV (" +
            std::string(std::strerror(EACCES)) + ").",
        // As root the advice is to join the group, as a command for root; otherwise the device
        // is the user's own tty-group device, where the group would not help.
        root ? "como root: adduser " + NomeNinguem() + " dialout" : "e não ao grupo dialout",
        root ? "entre de novo na sessão" : "modo 0000"}},
      {"dispositivo fora do grupo das portas seriais",
       [root](Simulador &sim, std::unique_ptr<OutroPrograma> &, bool &comoNinguem) {
         const std::string &dev = sim.Dispositivo();
         // As root: a device of root's own group, closed to it; otherwise the user's own
         // device of the tty group, closed to everyone.
         if (root ? chown(dev.c_str(), 0, 0) != 0 || chmod(dev.c_str(), 0600) != 0
                  : chmod(dev.c_str(), 0) != 0)
           throw std::runtime_error("cannot close " + dev + ": " + std::strerror(errno));
         comoNinguem = root;
         return dev;
       },
       QUORVEL_SEM_PERMISSAO,
       {"sem permissão para abrir DEV",
        std::string("DEV pertence a ") + (root ? "root:root, modo 0600" : "") +
            (root ? ", e não ao grupo dialout" : ""),
        "e não ao grupo dialout, que pode usar as portas seriais: entrar no grupo não adianta",
        "chgrp dialout DEV && chmod 660 DEV"}},
      {"dispositivo ausente",
       [this](Simulador &, std::unique_ptr<OutroPrograma> &, bool &) { return pasta_ / "ttyUSB9"; },
       QUORVEL_SEM_DISPOSITIVO,
       {"Erro Ao Abrir a Porta: Com 1 a 9600 bit/s (ECFOpenSerial devolveu -4): DEV não existe (" +
            std::string(std::strerror(ENOENT)) + ").",
        "Verifique o cabo e o adaptador USB-serial", "se QUORVEL_COM1 indica o dispositivo certo"}},
      {"porta em uso",
       [](Simulador &sim, std::unique_ptr<OutroPrograma> &outro, bool &) {
         sim.UsaComoCom(1);
         outro = std::make_unique<OutroPrograma>();
         if (outro->abre(1, 9600, 10, 1, 1, "serial") != QUORVEL_OK)
           throw std::runtime_error("the other program could not open " + sim.Dispositivo());
         return sim.Dispositivo();
       },
       QUORVEL_OCUPADO,
       {"Erro Ao Abrir a Porta: Com 1 a 9600 bit/s (ECFOpenSerial devolveu -5): DEV está em uso "
        "por outro programa (" +
            std::string(std::strerror(EBUSY)) + ").",
        "Outro programa está usando a porta: feche-o (fuser -v DEV mostra qual)"}},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    Simulador sim;
    std::unique_ptr<OutroPrograma> outro;
    bool comoNinguem = false;
    const std::string dev = c.prepara(sim, outro, comoNinguem);
    const Saida s = Carrega(dev, comoNinguem);

    EXPECT_EQ(s.status, 1) << s.erros;
    nlohmann::json j;
    ASSERT_NO_THROW(j = nlohmann::json::parse(s.saida)) << s.saida << s.erros;
    const std::string mensagem = j["mensagem"].get<std::string>();
    for (const auto &parte : c.partes)
      EXPECT_NE(mensagem.find(Substitui(parte, dev)), std::string::npos)
          << Substitui(parte, dev) << "\nnot in: " << mensagem;
    // The same words on standard error, for the technician at the terminal.
    EXPECT_NE(s.erros.find("leiaute-cheque: " + mensagem), std::string::npos) << s.erros;
    EXPECT_EQ(s.erros.find("Registro de cargas não gravado"), std::string::npos) << s.erros;

    const auto linha = UltimaLinhaDoRegistro();
    EXPECT_EQ(linha["status"], 1);
    EXPECT_EQ(linha["mensagem"], mensagem);
    EXPECT_EQ(linha["dispositivo"], dev);
    // The file is read once, before the port is opened: its fingerprint is known.
    EXPECT_EQ(linha["sha256"], Sha256sum(pasta_ / "trabalho/LEIAUTE.TXT"));
    EXPECT_EQ(linha["enviados"], 0);
    EXPECT_TRUE(std::filesystem::equivalent(linha["biblioteca"].get<std::string>(),
                                            Biblioteca(comoNinguem)))
        << linha["biblioteca"];
    EXPECT_TRUE(sim.Linhas().empty());
  }
}

// A load that went through: the log names the device it reached, the library by its absolute
// path, and the SHA-256 of the file it read, as sha256sum gives it.
TEST_F(Abertura, CargaRegistraDispositivoBibliotecaESha256) {
  Simulador sim;
  const Saida s = Carrega(sim.Dispositivo());
  EXPECT_EQ(s.status, 0) << s.erros;
  EXPECT_EQ(sim.Linhas(), (std::vector<std::string>{"*38|001 AAA", "*38|002 BBB"}));
  const auto linha = UltimaLinhaDoRegistro();
  EXPECT_EQ(linha["status"], 0);
  EXPECT_EQ(linha["dispositivo"], sim.Dispositivo());
  EXPECT_TRUE(
      std::filesystem::equivalent(linha["biblioteca"].get<std::string>(), caminho::kQuorvelSo))
      << linha["biblioteca"];
  EXPECT_EQ(linha["sha256"], Sha256sum(pasta_ / "trabalho/LEIAUTE.TXT"));
  EXPECT_EQ(linha["pasta"], pasta_ / "trabalho");
}
