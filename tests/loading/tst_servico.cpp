// The load service against the fake printer-link library: a stop asked for at each step, and
// at each report of the run, leaves exactly one line in the load log and no port left open;
// the log's fim is the run's end, not the end of a box that waits for the operator.
#include "loading/servico.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_quorvel/fake_quorvel.h"
#include "tests/support/pasta_temporaria.h"

namespace {

using carga::Etapa;

const std::string kArquivo = "001 A\r\n002 B\r\n003 C\r\n";

// A report of the run at which a stop is asked for, counting from 1 (0: none).
class ParaNoRelato final : public carga::Andamento {
 public:
  ParaNoRelato(std::atomic<int> &parada, int em) : parada_(parada), em_(em) {}
  void Inicio(int16_t, float, int) override { Conta(); }
  void Banco(const std::u16string &) override { Conta(); }
  void Progresso(float) override { Conta(); }
  void ComandoEnviado(const std::u16string &, int16_t, bool) override { Conta(); }
  void Fim(const std::u16string &, carga::Icone) override { Conta(); }
  int relatos = 0;

 private:
  void Conta() {
    if (++relatos == em_) parada_ = SIGINT;
  }
  std::atomic<int> &parada_;
  int em_;
};

class Servico : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log in the test's own folder, never the user's.
    const char *antes = std::getenv("XDG_STATE_HOME");
    anterior_ = antes ? std::optional<std::string>(antes) : std::nullopt;
    setenv("XDG_STATE_HOME", (pasta_.Caminho() / "estado").c_str(), 1);
    teste::PastaTemporaria::EscreveLeiaute(kArquivo);
    ecf_.Reinicia();
  }
  void TearDown() override {
    if (anterior_)
      setenv("XDG_STATE_HOME", anterior_->c_str(), 1);
    else
      unsetenv("XDG_STATE_HOME");
  }

  std::vector<nlohmann::json> LinhasDoRegistro() const {
    std::vector<nlohmann::json> linhas;
    std::ifstream f(pasta_.Caminho() / "estado/leiaute-cheque/cargas.jsonl");
    for (std::string l; std::getline(f, l);) linhas.push_back(nlohmann::json::parse(l));
    return linhas;
  }

  // No port left open: every open the service made is followed by one close, the last call.
  void PortaFechada() const {
    const auto &c = ecf_.chamadas;
    const auto aberturas = std::count_if(
        c.begin(), c.end(), [](const fake::Chamada &x) { return x.funcao == "ECFOpenSerial"; });
    const auto fechamentos = std::count_if(
        c.begin(), c.end(), [](const fake::Chamada &x) { return x.funcao == "ECFCloseSerial"; });
    EXPECT_EQ(fechamentos, aberturas);
    if (aberturas > 0) {
      EXPECT_EQ(c.back().funcao, "ECFCloseSerial");
    }
  }

  carga::PedidoCarga Pedido(std::atomic<int> &parada) const {
    carga::PedidoCarga p;
    p.tipo = carga::Tipo::Total;
    p.porta = 2;
    p.velocidade = 19200;
    p.regras = {&parada, 3, true};
    return p;
  }

  teste::PastaTemporaria pasta_{"servico", teste::Atual::Sim};
  std::optional<std::string> anterior_;
  fake::Estado &ecf_ = fake::Fake();
};

// Each step of the load, with the port opened by the service (the command line) and with a
// link already open (the window): the step's stop ends the load there with status 130, logged
// once; a stop while the port closes changes nothing, the load being over.
TEST_F(Servico, ParadaEmCadaEtapaUmaLinhaEPortaFechada) {
  const Etapa etapas[] = {Etapa::Leitura,  Etapa::Conferencia, Etapa::Bancos,
                          Etapa::Abertura, Etapa::Envio,       Etapa::Fechamento};
  for (const bool janela : {false, true}) {
    for (const Etapa etapa : etapas) {
      if (janela && etapa == Etapa::Fechamento) continue;  // the window's link is its own
      SCOPED_TRACE(std::string(janela ? "janela " : "linha de comando ") +
                   std::to_string(static_cast<int>(etapa)));
      std::filesystem::remove_all(pasta_.Caminho() / "estado");
      ecf_.Reinicia();
      std::atomic<int> parada{0};
      carga::PedidoCarga p = Pedido(parada);
      if (janela) {
        p.origem = carga::Origem::Janela;
        p.conferencia = carga::Conferencia::Nenhuma;
        p.ligacaoAberta = carga::Ligacao{"/lib/x.so", "/dev/x"};
      }
      p.aoComecar = [&](Etapa e, const carga::ResultadoCarga &) {
        if (e == etapa) parada = SIGINT;
      };
      ParaNoRelato relato(parada, 0);
      const carga::ResultadoCarga r = carga::Carrega(relato, p);

      const auto linhas = LinhasDoRegistro();
      ASSERT_EQ(linhas.size(), 1u);
      EXPECT_EQ(linhas[0]["status"], r.resultado.status);
      EXPECT_EQ(linhas[0]["origem"], janela ? "janela" : "linha de comando");
      PortaFechada();
      if (janela) {
        EXPECT_TRUE(ecf_.De("ECFOpenSerial").empty());
      }
      // The close is no step a load ends in: a load that ran ended sending.
      EXPECT_EQ(r.etapa, etapa == Etapa::Fechamento ? Etapa::Envio : etapa);
      if (etapa == Etapa::Fechamento) {
        EXPECT_EQ(r.resultado.status, carga::Concluida) << r.resultado.mensagem;
        EXPECT_EQ(ecf_.De("ECFWriteSerial").size(), 3u);
      } else {
        EXPECT_EQ(r.resultado.status, 128 + SIGINT) << r.resultado.mensagem;
        EXPECT_TRUE(
            r.resultado.mensagem.starts_with("Carga interrompida pelo operador depois de 0"))
            << r.resultado.mensagem;
        EXPECT_TRUE(ecf_.De("ECFWriteSerial").empty());
      }
    }
  }
}

// Inside the run: a stop at each of its reports (start, bank, command, progress, end message)
// ends it after the command in flight, with one line and the port closed.
TEST_F(Servico, ParadaEmCadaRelatoDaCargaUmaLinhaEPortaFechada) {
  std::atomic<int> nunca{0};
  ParaNoRelato todos(nunca, 0);
  ASSERT_EQ(carga::Carrega(todos, Pedido(nunca)).resultado.status, carga::Concluida);
  const int total = todos.relatos;
  ASSERT_EQ(total, 11);  // start, 3 x (bank, command, progress), end
  for (int em = 1; em <= total; ++em) {
    SCOPED_TRACE(em);
    std::filesystem::remove_all(pasta_.Caminho() / "estado");
    ecf_.Reinicia();
    std::atomic<int> parada{0};
    ParaNoRelato relato(parada, em);
    const carga::ResultadoCarga r = carga::Carrega(relato, Pedido(parada));
    const auto linhas = LinhasDoRegistro();
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0]["status"], r.resultado.status);
    PortaFechada();
    // The end message is the last report: a stop there leaves the run's own outcome.
    EXPECT_EQ(r.resultado.status, em == total ? carga::Concluida : 128 + SIGINT)
        << r.resultado.mensagem;
    EXPECT_EQ(relato.relatos, em) << "nothing reported after the stop";
  }
}

// The log's fim is when the run reported its end: a window's end box that waits for the
// operator is no part of the load. A run that ends without an end message is stamped when it
// ended.
TEST_F(Servico, FimEOFimDaCargaNaoODaCaixa) {
  int relogio = 0;
  const auto agora = [&relogio] { return "t" + std::to_string(++relogio); };

  class CaixaQueEspera final : public carga::Andamento {
   public:
    explicit CaixaQueEspera(int &relogio) : relogio_(relogio) {}
    void Inicio(int16_t, float, int) override {}
    void Banco(const std::u16string &) override {}
    void Progresso(float) override {}
    void ComandoEnviado(const std::u16string &, int16_t, bool) override {}
    void Fim(const std::u16string &, carga::Icone) override { relogio_ += 100; }  // the operator

   private:
    int &relogio_;
  };
  std::atomic<int> parada{0};
  carga::PedidoCarga p = Pedido(parada);
  p.origem = carga::Origem::Janela;
  p.conferencia = carga::Conferencia::Nenhuma;
  p.ligacaoAberta = carga::Ligacao{};
  p.agora = agora;
  CaixaQueEspera caixa(relogio);
  const carga::ResultadoCarga r = carga::Carrega(caixa, p);
  EXPECT_EQ(r.resultado.status, carga::Concluida);
  EXPECT_EQ(r.inicio, "t1");
  EXPECT_EQ(r.fim, "t2");  // stamped before the box, which took the clock to 102
  auto linhas = LinhasDoRegistro();
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0]["inicio"], "t1");
  EXPECT_EQ(linhas[0]["fim"], "t2");

  // No end message (the file is missing): stamped when the load ended.
  teste::PastaTemporaria::ApagaLeiaute();
  relogio = 0;
  const carga::ResultadoCarga falha = carga::Carrega(caixa, p);
  EXPECT_EQ(falha.resultado.status, carga::Falha);
  EXPECT_EQ(falha.inicio, "t1");
  EXPECT_EQ(falha.fim, "t2");
  linhas = LinhasDoRegistro();
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_EQ(linhas[1]["fim"], "t2");
}

}  // namespace
