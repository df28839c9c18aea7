// The command line against the stand-in library and the simulated printer, whose record holds
// every frame it accepted: nothing reaches it when the check refuses the file, everything when
// --forca sends it, and a silent printer stops the load after --sem-resposta commands.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "caminhos.h"
#include "tests/support/ambiente_tecnico.h"
#include "tests/support/pasta_temporaria.h"
#include "tests/support/processo.h"
#include "tests/support/sha256sum.h"
#include "tests/support/simulador.h"

using simulador::Simulador;

namespace {

// Bank 001 twice and a blank line: a load refuses it.
const std::string kLeiaute = "001 PRIMEIRO\r\n002 SEGUNDO\r\n001 DE NOVO\r\n\r\n003 TERCEIRO\r\n";
const std::vector<std::string> kQuadros = {"*38|001 PRIMEIRO", "*38|002 SEGUNDO", "*38|001 DE NOVO",
                                           "*38|", "*38|003 TERCEIRO"};

class ContraOSimulador : public ::testing::Test {
 protected:
  void SetUp() override { pasta_.Escreve("LEIAUTE.TXT", kLeiaute); }

  // The stand-in from the program's own folder (nothing on LD_LIBRARY_PATH), Com 1 the pty.
  Saida Roda(const Simulador &sim, std::vector<std::string> extra) const {
    auto ambiente = teste::AmbienteDoTecnico(pasta_);
    ambiente["LD_LIBRARY_PATH"] = pasta_ / "nenhuma";
    ambiente["QUORVEL_COM1"] = sim.Dispositivo();
    std::vector<std::string> args = {"--total", "--porta", "1", "--velocidade", "9600"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Executa(caminho::kLeiauteCheque, args, ambiente, pasta_.Caminho().string());
  }

  teste::PastaTemporaria pasta_;
};

TEST_F(ContraOSimulador, RecusadaNadaChegaAoEcf) {
  Simulador sim;
  const Saida s = Roda(sim, {"--json"});
  EXPECT_EQ(s.status, 5) << s.erros;
  EXPECT_EQ(nlohmann::json::parse(s.saida)["enviados"], 0);
  EXPECT_TRUE(sim.Linhas().empty());
  EXPECT_EQ(sim.Registro(), "");
}

TEST_F(ContraOSimulador, ComForcaTudoChega) {
  Simulador sim;
  const Saida s = Roda(sim, {"--forca"});
  EXPECT_EQ(s.status, 0) << s.erros;
  EXPECT_EQ(s.saida, "Alteração Concluída !!!\n");
  EXPECT_EQ(sim.Linhas(), kQuadros);
}

// A printer gone mute still takes the frames: the two it got are in its record, the rest never
// went out, and the log says what was sent.
TEST_F(ContraOSimulador, ImpressoraMudaParaDepoisDeN) {
  Simulador sim({"--fault", "silent"});
  const Saida s = Roda(sim, {"--forca", "--sem-resposta", "2", "--json"});
  EXPECT_EQ(s.status, 1) << s.erros;
  const std::string mensagem =
      "Carga parada: o ECF não respondeu a 2 comandos seguidos dentro da espera da troca (cerca "
      "de 3 s cada), depois de 2 de 5 comandos enviados: o ECF ficou com parte dos leiautes. Um "
      "ECF lento demais parece igual; verifique cabo, porta e velocidade";
  EXPECT_NE(s.erros.find(mensagem), std::string::npos) << s.erros;
  const auto j = nlohmann::json::parse(s.saida);
  EXPECT_EQ(j["enviados"], 2);
  EXPECT_EQ(j["nao_confirmados"], 2);
  EXPECT_EQ(j["mensagem"], mensagem);
  EXPECT_EQ(sim.Linhas(), std::vector<std::string>(kQuadros.begin(), kQuadros.begin() + 2));
  const auto log = nlohmann::json::parse(pasta_.Le("estado/leiaute-cheque/cargas.jsonl"));
  EXPECT_EQ(log["status"], 1);
  EXPECT_EQ(log["mensagem"], mensagem);
  EXPECT_EQ(log["enviados"], 2);
}

}  // namespace

namespace {

// A line that drops mid-load stops the load at once: status 1, the count of commands that
// went out, and nothing written after the drop counts as sent.
TEST_F(ContraOSimulador, LinhaQueCaiParaACarga) {
  Simulador sim({"--fault", "hangup-after:2"});
  const Saida s = Roda(sim, {"--forca", "--json"});
  EXPECT_EQ(s.status, 1) << s.erros;
  const auto j = nlohmann::json::parse(s.saida);
  const int enviados = j["enviados"].get<int>();
  EXPECT_GE(enviados, 2);
  EXPECT_LE(enviados, 3) << "stopped at the first command that met the drop";
  EXPECT_EQ(j["previstos"], 5);
  const std::string mensagem = j["mensagem"];
  EXPECT_TRUE(mensagem.starts_with("A ligação com o ECF caiu depois de " +
                                   std::to_string(enviados) +
                                   " de 5 comandos enviados: o ECF "
                                   "ficou com parte dos leiautes"))
      << mensagem;
  EXPECT_NE(s.erros.find(mensagem), std::string::npos) << s.erros;
  EXPECT_EQ(sim.Linhas(), std::vector<std::string>(kQuadros.begin(), kQuadros.begin() + 2));
  EXPECT_EQ(j["dispositivo"], sim.Dispositivo());
}

// The file rewritten in place while the load runs (after its first command, while the printer
// takes its time over the second): the printer gets the lines that were checked, and the log's
// fingerprint is of those bytes. A first line longer than any read buffer makes a reader that
// went back to the file see the new one.
TEST_F(ContraOSimulador, ArquivoReescritoDuranteACarga) {
  const std::string checado = "001" + std::string(6000, 'x') + "\r\n002 B\r\n003 C\r\n";
  pasta_.Escreve("LEIAUTE.TXT", checado);
  Simulador sim({"--delay", "300"});
  auto ambiente = teste::AmbienteDoTecnico(pasta_);
  ambiente["LD_LIBRARY_PATH"] = pasta_ / "nenhuma";
  ambiente["QUORVEL_COM1"] = sim.Dispositivo();
  Processo carga(caminho::kLeiauteCheque, {"--total", "--porta", "1", "--velocidade", "9600"},
                 ambiente, pasta_.Caminho().string());
  ASSERT_TRUE(carga.EsperaErros(
      [](const std::string &e) { return e.find("Banco 001:") != std::string::npos; },
      std::chrono::seconds(30)));
  pasta_.Escreve("LEIAUTE.TXT", "009 NOVO\r\n\r\n");
  const Saida s = carga.Termina();
  EXPECT_EQ(s.status, 0) << s.erros;
  EXPECT_EQ(sim.Linhas(), (std::vector<std::string>{"*38|001" + std::string(6000, 'x'), "*38|002 B",
                                                    "*38|003 C"}));
  const auto log = nlohmann::json::parse(pasta_.Le("estado/leiaute-cheque/cargas.jsonl"));
  pasta_.Escreve("checado.txt", checado);
  EXPECT_EQ(log["sha256"], Sha256sum(pasta_ / "checado.txt"));
}

}  // namespace

namespace {

// A load with unconfirmed commands names the device it went to, so the technician can tell a
// wrong port from a printer that refuses.
TEST_F(ContraOSimulador, NaoConfirmadosDizemODispositivo) {
  Simulador sim({"--fault", "refuse"});
  const Saida s = Roda(sim, {"--forca"});
  EXPECT_EQ(s.status, 3) << s.erros;
  EXPECT_EQ(s.saida,
            "O ECF não confirmou 5 de 5 comandos!!! (dispositivo " + sim.Dispositivo() + ")\n");
}

}  // namespace

namespace {

// --espera-leitura reaches the stand-in: a printer answering in 400 ms loads with the library's
// own wait (eleven reads of 250 ms), and is given up on when each read waits 20 ms; and the
// --json line and the log's keep a U+2028 in the device's name as its escape, on one line.
TEST_F(ContraOSimulador, EsperaDaLeituraChegaABiblioteca) {
  Simulador sim({"--delay", "400"});
  pasta_.Escreve("LEIAUTE.TXT", "001 A\r\n");
  const Saida curta = Roda(sim, {"--espera-leitura", "20", "--sem-resposta", "1", "--json"});
  EXPECT_EQ(curta.status, 1) << curta.erros;
  EXPECT_NE(curta.saida.find("não respondeu"), std::string::npos) << curta.saida;
  const Saida padrao = Roda(sim, {"--json"});
  EXPECT_EQ(padrao.status, 0) << padrao.erros;

  const auto link = pasta_ / "tty\u2028um";
  std::filesystem::create_symlink(sim.Dispositivo(), link);
  auto ambiente = teste::AmbienteDoTecnico(pasta_);
  ambiente["LD_LIBRARY_PATH"] = pasta_ / "nenhuma";
  ambiente["QUORVEL_COM1"] = link;
  const Saida s = Executa(caminho::kLeiauteCheque,
                          {"--total", "--porta", "1", "--velocidade", "9600", "--json"}, ambiente,
                          pasta_.Caminho().string());
  EXPECT_EQ(s.status, 0) << s.erros;
  EXPECT_EQ(s.saida.find("\u2028"), std::string::npos) << s.saida;
  EXPECT_NE(s.saida.find("tty\\u2028um"), std::string::npos) << s.saida;
  EXPECT_EQ(nlohmann::json::parse(s.saida)["dispositivo"], link);
  const std::string log = pasta_.Le("estado/leiaute-cheque/cargas.jsonl");
  EXPECT_EQ(log.find("\u2028"), std::string::npos);
  EXPECT_NE(log.find("tty\\u2028um"), std::string::npos);
}

}  // namespace
