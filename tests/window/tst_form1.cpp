// Form1's handlers without any toolkit, through the recording toolkit and against the fake
// printer-link library (found by the program's own lookup): what they pass to the library and
// what they ask of the window, in order. Each operation is marked with the number of library
// calls made before it in the click.
#include "window/form1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "printer_link/ligacao.h"
#include "printer_link/texto.h"
#include "tests/support/fake_quorvel/fake_quorvel.h"
#include "tests/support/pasta_temporaria.h"
#include "tests/support/vista_gravadora.h"
#include "tests/window/toolkit_gravado.h"

using ecf::DeUtf8;
using ecf::Utf8;

namespace {

using form1::Controle;
using form1::Form1;
using teste::Caption;
using teste::Enabled;
using teste::LeTexto;
using teste::LeValue;
using teste::Max;
using teste::Msg;
using teste::Operacao;
using teste::Repinta;
using teste::Value;

const std::u16string kTitulo = u"Alteração dos Leiautes de Cheque";
const std::u16string kLembrete =
    u"Selecione a porta e a velocidade,\r\n Antes de enviar o Comando de alteração do Leiaute do "
    u"CHEQUE!!!";
const std::u16string kConcluida = u"Alteração Concluída !!!";
const std::u16string kNaoEncontrado = u"Banco não encontrado no LEIAUTE.TXT!!!";

// Five layouts: padded, repeated and blank lines. 40 bytes.
const std::string kLeiaute = "001 AAA\r\n  002 BBB  \r\n001 CCC\r\n\r\nABC DDD";
// Two layouts, 18 bytes: the loads' cases.
const std::string kCurto = "001 AAA\r\n002 BBB\r\n";

// One call of the library, written as "function number... type".
std::string Texto(const fake::Chamada &c) {
  std::ostringstream os;
  os << c.funcao;
  for (int32_t n : c.numeros) os << ' ' << n;
  if (c.funcao == "ECFWriteSerial") os << " \"" << c.bytes << '"';
  if (!c.tipo.empty()) os << ' ' << c.tipo;
  return os.str();
}

std::vector<std::string> Chamadas() {
  std::vector<std::string> r;
  for (const auto &c : fake::Fake().chamadas)
    if (c.funcao != "ECFReadSerial") r.push_back(Texto(c));  // one read per command by default
  return r;
}

Operacao Box(const std::u16string &texto, form1::Icone icone, int64_t marca = 0,
             const std::u16string &titulo = kTitulo) {
  return Msg(texto, static_cast<int>(icone), titulo, marca);
}

// What the operator does before the click under test.
struct Passo {
  enum Tipo { Clique, Digita, Responde, ApagaArquivo } tipo;
  Controle controle = Controle::Form1;
  std::u16string texto;
  std::string funcao;
  int16_t resultado = 0;
};

Passo Clica(Controle c) {
  return {Passo::Clique, c, {}, {}, 0};
}
Passo Digita(std::u16string texto) {
  return {Passo::Digita, Controle::Form1, std::move(texto), {}, 0};
}
// The library's next result for `funcao`.
Passo Responde(std::string funcao, int16_t resultado) {
  return {Passo::Responde, Controle::Form1, {}, std::move(funcao), resultado};
}

// The layout file goes away.
Passo Apaga() {
  return {Passo::ApagaArquivo, Controle::Form1, {}, {}, 0};
}

struct CasoTratador {
  const char *nome;
  std::vector<Passo> antes;
  Controle clique;
  std::vector<Operacao> operacoes;    // asked of the window during the click
  std::vector<std::string> chamadas;  // of the library during the click (reads left out)
  int32_t porta = 0, velocidade = 0;  // PortaSerial and VelocidadeSerial afterwards
  int16_t retornoAbre = 0;
  std::string arquivo = kCurto;
};

void PrintTo(const CasoTratador &c, std::ostream *os) {
  *os << c.nome;
}

class Tratador : public ::testing::TestWithParam<CasoTratador> {
 protected:
  Tratador() {
    fake::Fake().Reinicia();
    toolkit.marcador = [] { return static_cast<int64_t>(fake::Fake().chamadas.size()); };
  }

  // An operator's click: a load option becomes the selected one of its group.
  void Clique(Form1 &f, Controle c) {
    if (c == Controle::Opt_Total || c == Controle::Opt_Parcial) {
      toolkit.optTotal = c == Controle::Opt_Total;
      toolkit.optParcial = c == Controle::Opt_Parcial;
    }
    f.Click(c);
  }

  teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
  teste::ToolkitGravado toolkit;
};

TEST_P(Tratador, PedeAJanelaEABibliotecaEmOrdem) {
  const CasoTratador &caso = GetParam();
  teste::PastaTemporaria::EscreveLeiaute(caso.arquivo);
  Form1 f(toolkit);
  for (const Passo &p : caso.antes) {
    switch (p.tipo) {
      case Passo::Clique:
        Clique(f, p.controle);
        break;
      case Passo::Digita:
        toolkit.textoBanco = p.texto;
        break;
      case Passo::Responde:
        fake::Fake().resultados[p.funcao].push_back(p.resultado);
        break;
      case Passo::ApagaArquivo:
        std::filesystem::remove("LEIAUTE.TXT");
        break;
    }
  }
  toolkit.operacoes.clear();
  fake::Fake().chamadas.clear();

  Clique(f, caso.clique);

  // A message that names the folder searched names this test's own temporary one: compared as
  // "PASTA".
  const std::u16string pastaAtual = DeUtf8(std::filesystem::current_path().string());
  // The library's path likewise, as "BIBLIOTECA".
  const std::u16string biblioteca = DeUtf8(ecf::CaminhoBiblioteca());
  for (auto &op : toolkit.operacoes) {
    if (const auto i = op.texto.find(pastaAtual); i != std::u16string::npos)
      op.texto.replace(i, pastaAtual.size(), u"PASTA");
    if (const auto i = op.texto.find(biblioteca); !biblioteca.empty() && i != std::u16string::npos)
      op.texto.replace(i, biblioteca.size(), u"BIBLIOTECA");
  }
  EXPECT_EQ(toolkit.operacoes, caso.operacoes);
  EXPECT_EQ(Chamadas(), caso.chamadas);
  EXPECT_EQ(f.PortaSerial, caso.porta);
  EXPECT_EQ(f.VelocidadeSerial, caso.velocidade);
  EXPECT_EQ(f.RetornoAbre, caso.retornoAbre);
}

const std::vector<Operacao> kAberta = {
    Caption("Lbl_retorno", u"Porta Aberta", 1), Repinta(1), Enabled("Opt_Parcial", true, 1),
    Enabled("Opt_Total", true, 1), Enabled("Cmd_Enviar", true, 1)};
// A refused open: the caption, and the reason as the command line gives it (the fake, as a
// maker's library, tells no more than its result) in the label's tooltip.
std::vector<Operacao> ErroAbrir(int porta, int velocidade, int retorno) {
  return {Caption("Lbl_retorno", u"Erro Ao Abrir a Porta", 1), Repinta(1),
          teste::Dica("Lbl_retorno",
                      DeUtf8("Erro Ao Abrir a Porta: Com " + std::to_string(porta) + " a " +
                             std::to_string(velocidade) + " bit/s (ECFOpenSerial devolveu " +
                             std::to_string(retorno) + ")"),
                      1)};
}
const std::vector<Operacao> kFechada = {
    Caption("Lbl_retorno", u"Porta Fechada: ", 1), Repinta(1), Enabled("Opt_Parcial", false, 1),
    Enabled("Opt_Total", false, 1), Enabled("Cmd_Enviar", false, 1)};

std::string Abre(int porta, int velocidade) {
  return "ECFOpenSerial " + std::to_string(porta) + " " + std::to_string(velocidade) +
         " 10 1 1 serial";
}

// A load of kCurto (18 bytes) after the send button reset the bar and read the options given.
std::vector<Operacao> Envio(std::vector<Operacao> leituras, std::vector<Operacao> carga) {
  std::vector<Operacao> r = {Value(0), Repinta()};
  r.insert(r.end(), leituras.begin(), leituras.end());
  r.insert(r.end(), carga.begin(), carga.end());
  return r;
}

const std::vector<Operacao> kCargaTotal = {
    Max(18),      Repinta(),  Caption("Lbl_Banco", u"Alteração do Banco: 001"),    Repinta(),
    Value(18, 2), Repinta(2), Caption("Lbl_Banco", u"Alteração do Banco: 002", 2), Repinta(2),
    Value(18, 4), Repinta(4), Box(kConcluida, form1::Icone::Informacao, 4),
};

// A partial load of kCurto that found `banco`'s line.
std::vector<Operacao> CargaParcial(const std::u16string &banco) {
  return {Max(18),
          Repinta(),
          Value(4.5f),
          Repinta(),
          Caption("Lbl_Banco", u"Alteração do Banco: " + banco),
          Repinta(),
          Value(6),
          Repinta(),
          Value(18, 2),
          Repinta(2),
          Box(kConcluida, form1::Icone::Informacao, 2)};
}

const std::vector<Operacao> kCargaSemBanco = {Max(18), Repinta(),
                                              Box(kNaoEncontrado, form1::Icone::Exclamacao)};

const std::vector<Operacao> kLeParcial = {LeValue("Opt_Total", false),
                                          LeValue("Opt_Parcial", true)};

std::vector<Operacao> LeParcial(const std::u16string &texto) {
  auto r = kLeParcial;
  r.push_back(LeTexto(texto));
  return r;
}

const std::vector<Passo> kAbreCom1 = {Clica(Controle::Opt_Com1), Clica(Controle::Opt_Velo_1),
                                      Clica(Controle::Cmd_Abre)};

std::vector<Passo> Junta(std::vector<Passo> a, const std::vector<Passo> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<CasoTratador> Casos() {
  std::vector<CasoTratador> c = {
      // The port and speed options store a value and do nothing else.
      {"porta_so_guarda", {}, Controle::Opt_Com4, {}, {}, 4, 0},
      {"velocidade_so_guarda", {Clica(Controle::Opt_Com2)}, Controle::Opt_Velo_3, {}, {}, 2, 38400},
      // Open before choosing passes 0 for what was not chosen.
      {"abre_sem_escolhas", {}, Controle::Cmd_Abre, kAberta, {Abre(0, 0)}},
      {"abre_so_a_porta",
       {Clica(Controle::Opt_Com3)},
       Controle::Cmd_Abre,
       kAberta,
       {Abre(3, 0)},
       3},
      {"abre_so_a_velocidade",
       {Clica(Controle::Opt_Velo_4)},
       Controle::Cmd_Abre,
       kAberta,
       {Abre(0, 57600)},
       0,
       57600},
      {"a_ultima_escolha_vale",
       {Clica(Controle::Opt_Com5), Clica(Controle::Opt_Velo_5), Clica(Controle::Opt_Com2),
        Clica(Controle::Opt_Velo_1)},
       Controle::Cmd_Abre,
       kAberta,
       {Abre(2, 9600)},
       2,
       9600},
      // Any result but 0 is a failed open, which changes nothing but the caption.
      {"abre_resultado_1",
       {Responde("ECFOpenSerial", 1)},
       Controle::Cmd_Abre,
       ErroAbrir(0, 0, 1),
       {Abre(0, 0)},
       0,
       0,
       1},
      {"abre_resultado_32767",
       {Responde("ECFOpenSerial", 32767)},
       Controle::Cmd_Abre,
       ErroAbrir(0, 0, 32767),
       {Abre(0, 0)},
       0,
       0,
       32767},
      {"abre_resultado_menos_1",
       {Responde("ECFOpenSerial", -1)},
       Controle::Cmd_Abre,
       ErroAbrir(0, 0, -1),
       {Abre(0, 0)},
       0,
       0,
       -1},
      {"abre_resultado_minimo",
       {Responde("ECFOpenSerial", -32768)},
       Controle::Cmd_Abre,
       ErroAbrir(0, 0, -32768),
       {Abre(0, 0)},
       0,
       0,
       -32768},
      // Opening again while open calls the library again, and says so again.
      {"reabre", kAbreCom1, Controle::Cmd_Abre, kAberta, {Abre(1, 9600)}, 1, 9600},
      // A failed open after a good one leaves the three controls enabled: no Enabled at all.
      {"falha_depois_de_boa",
       Junta(kAbreCom1, {Responde("ECFOpenSerial", -2)}),
       Controle::Cmd_Abre,
       ErroAbrir(1, 9600, -2),
       {Abre(1, 9600)},
       1,
       9600,
       -2},
      // Close before any open: the library is called, the caption and the three disabled.
      {"fecha_antes_de_abrir", {}, Controle::Cmd_Fecha, kFechada, {"ECFCloseSerial"}},
      // A failed close is not reported; the bank box, the options and the bar stay.
      {"fecha_com_parcial",
       Junta(kAbreCom1,
             {Clica(Controle::Opt_Parcial), Digita(u"002"), Responde("ECFCloseSerial", -7)}),
       Controle::Cmd_Fecha,
       kFechada,
       {"ECFCloseSerial"},
       1,
       9600},
      // After a close the choices hold for the next open.
      {"reabre_depois_de_fechar",
       {Clica(Controle::Opt_Com2), Clica(Controle::Opt_Velo_3), Clica(Controle::Cmd_Abre),
        Clica(Controle::Opt_Parcial), Clica(Controle::Cmd_Fecha)},
       Controle::Cmd_Abre,
       kAberta,
       {Abre(2, 38400)},
       2,
       38400},
      // The load options.
      {"opcao_parcial",
       kAbreCom1,
       Controle::Opt_Parcial,
       {Enabled("Combo_Banco", true), Value(0), Repinta()},
       {},
       1,
       9600},
      {"opcao_total",
       Junta(kAbreCom1, {Clica(Controle::Opt_Parcial), Digita(u"001")}),
       Controle::Opt_Total,
       {Enabled("Combo_Banco", false), Value(0), Repinta()},
       {},
       1,
       9600},
      // Sending right after the first open, with no load type chosen.
      {"enviar_sem_tipo",
       kAbreCom1,
       Controle::Cmd_Enviar,
       Envio({LeValue("Opt_Total", false), LeValue("Opt_Parcial", false)},
             {Box(u"Selecione um Tipo de Carga!!!", form1::Icone::Exclamacao)}),
       {},
       1,
       9600},
      {"enviar_parcial_sem_banco",
       Junta(kAbreCom1, {Clica(Controle::Opt_Parcial)}),
       Controle::Cmd_Enviar,
       Envio(LeParcial(u""), {Box(u"Selecione um Banco!!!", form1::Icone::Informacao)}),
       {},
       1,
       9600},
      // A total load never looks at the bank box, whatever it holds.
      {"enviar_total_ignora_o_banco",
       Junta(kAbreCom1, {Clica(Controle::Opt_Parcial), Digita(u"002"), Clica(Controle::Opt_Total)}),
       Controle::Cmd_Enviar,
       Envio({LeValue("Opt_Total", true)}, kCargaTotal),
       {"ECFWriteSerial 11 \"*38|001 AAA\" Serial", "ECFWriteSerial 11 \"*38|002 BBB\" Serial"},
       1,
       9600},
      {"enviar_parcial",
       Junta(kAbreCom1, {Clica(Controle::Opt_Parcial), Digita(u"002")}),
       Controle::Cmd_Enviar,
       Envio(LeParcial(u"002"), CargaParcial(u"002")),
       {"ECFWriteSerial 11 \"*38|002 BBB\" Serial"},
       1,
       9600},
  };
  // A partial load passes the bank text on unchanged: only the empty text is refused.
  const struct {
    const char *nome;
    std::u16string texto;
    bool acha;
  } textos[] = {
      {"enviar_parcial_texto_longo", u"002 extra ", true},
      {"enviar_parcial_so_brancos", u"   ", false},
      {"enviar_parcial_branco_antes", u" 001", false},
      {"enviar_parcial_fora_da_lista", u"999", false},
  };
  for (const auto &t : textos)
    c.push_back({t.nome, Junta(kAbreCom1, {Clica(Controle::Opt_Parcial), Digita(t.texto)}),
                 Controle::Cmd_Enviar,
                 Envio(LeParcial(t.texto), t.acha ? CargaParcial(t.texto) : kCargaSemBanco),
                 t.acha ? std::vector<std::string>{"ECFWriteSerial 11 \"*38|002 BBB\" Serial"}
                        : std::vector<std::string>{},
                 1, 9600});
  // A failure inside a handler is reported with the critical icon, and the window stays.
  CasoTratador sem = {
      "enviar_sem_arquivo",
      Junta(kAbreCom1, {Clica(Controle::Opt_Total), Apaga()}),
      Controle::Cmd_Enviar,
      Envio({LeValue("Opt_Total", true)},
            {Box(u"Arquivo não encontrado: LEIAUTE.TXT na pasta PASTA", form1::Icone::Critico)}),
      {},
      1,
      9600};
  c.push_back(sem);
  // Commands that could not be written (the line gone at each write) make a failure told with
  // its cause in a critical box, never the printer's "não confirmou".
  c.push_back(
      {"enviar_sem_escrever",
       Junta(kAbreCom1, {Clica(Controle::Opt_Total), Responde("ECFWriteSerial", -11),
                         Responde("ECFWriteSerial", -11)}),
       Controle::Cmd_Enviar,
       Envio({LeValue("Opt_Total", true)},
             {Max(18), Repinta(), Caption("Lbl_Banco", u"Alteração do Banco: 001"), Repinta(),
              Value(18, 1), Repinta(1), Caption("Lbl_Banco", u"Alteração do Banco: 002", 1),
              Repinta(1), Value(18, 2), Repinta(2),
              Box(u"linha 1 não enviada: a ligação caiu (ECFWriteSerial devolveu -11) (2 "
                  u"de 2 comandos não enviados)\r\n\r\nBiblioteca: BIBLIOTECA",
                  form1::Icone::Critico, 2)}),
       {"ECFWriteSerial 11 \"*38|001 AAA\" Serial", "ECFWriteSerial 11 \"*38|002 BBB\" Serial"},
       1,
       9600});
  // A command the printer did not confirm (eleven silent reads): the end message names the
  // library that spoke to it.
  std::vector<Passo> silencio = Junta(kAbreCom1, {Clica(Controle::Opt_Total)});
  for (int i = 0; i < 11; ++i) silencio.push_back(Responde("ECFReadSerial", 0));
  c.push_back(
      {"enviar_nao_confirmado",
       silencio,
       Controle::Cmd_Enviar,
       Envio({LeValue("Opt_Total", true)},
             {Max(18), Repinta(), Caption("Lbl_Banco", u"Alteração do Banco: 001"), Repinta(),
              Value(18, 12), Repinta(12), Caption("Lbl_Banco", u"Alteração do Banco: 002", 12),
              Repinta(12), Value(18, 14), Repinta(14),
              Box(u"O ECF não confirmou 1 de 2 comandos!!!\r\n\r\nBiblioteca: BIBLIOTECA",
                  form1::Icone::Exclamacao, 14)}),
       {"ECFWriteSerial 11 \"*38|001 AAA\" Serial", "ECFWriteSerial 11 \"*38|002 BBB\" Serial"},
       1,
       9600});
  return c;
}

INSTANTIATE_TEST_SUITE_P(Tabela, Tratador, ::testing::ValuesIn(Casos()),
                         [](const auto &caso) { return std::string(caso.param.nome); });

class Form1SemToolkit : public ::testing::Test {
 protected:
  Form1SemToolkit() { fake::Fake().Reinicia(); }
  teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
  teste::ToolkitGravado toolkit;
};

TEST_F(Form1SemToolkit, CriaAJanelaDaDescricao) {
  Form1 f(toolkit);
  ASSERT_EQ(toolkit.operacoes, std::vector<Operacao>{teste::Cria()});
  ASSERT_EQ(toolkit.criados.size(), 26u);
  for (size_t i = 0; i < toolkit.criados.size(); ++i)
    EXPECT_EQ(toolkit.criados[i], form1::kControles[i].controle);
  EXPECT_EQ(f.PortaSerial, 0);
  EXPECT_EQ(f.VelocidadeSerial, 0);
  EXPECT_EQ(f.RetornoAbre, 0);
}

TEST_F(Form1SemToolkit, FormLoad) {
  const struct {
    const char *nome;
    std::string arquivo;
    std::vector<std::u16string> lista;
  } casos[] = {
      // Every code becomes an entry, empty and repeated ones included, in file order.
      {"cinco_linhas", kLeiaute, {u"001", u"002", u"001", u"", u"ABC"}},
      // An empty file leaves the list empty; the reminder comes all the same.
      {"arquivo_vazio", "", {}},
  };
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.nome);
    teste::PastaTemporaria::EscreveLeiaute(caso.arquivo);
    teste::ToolkitGravado t;
    Form1 f(t);
    t.operacoes.clear();
    ASSERT_TRUE(f.Carrega());
    std::vector<Operacao> esperadas = {Caption("Lbl_retorno", u"Porta Fechada"), Repinta()};
    for (const auto &codigo : caso.lista) esperadas.push_back(teste::AddItem(codigo));
    esperadas.push_back(Box(kLembrete, form1::Icone::Informacao, 0, u"Leiaute de Cheque"));
    EXPECT_EQ(t.operacoes, esperadas);
    EXPECT_TRUE(fake::Fake().chamadas.empty()) << "start-up does not touch the link";
  }
}

TEST_F(Form1SemToolkit, FormLoadQueFalhaEncerra) {
  Form1 f(toolkit);
  toolkit.operacoes.clear();
  EXPECT_FALSE(f.Carrega());  // no LEIAUTE.TXT
  ASSERT_EQ(toolkit.operacoes.size(), 3u);
  // The caption was set before the failure; the report comes instead of the reminder.
  EXPECT_EQ(toolkit.operacoes[0], Caption("Lbl_retorno", u"Porta Fechada"));
  const Operacao &relato = toolkit.operacoes[2];
  EXPECT_EQ(relato.tipo, teste::Tipo::MsgBox);
  EXPECT_EQ(relato.icone, static_cast<int>(form1::Icone::Critico));
  EXPECT_EQ(relato.titulo, kTitulo);
  EXPECT_TRUE(relato.texto.starts_with(u"Arquivo não encontrado: LEIAUTE.TXT"))
      << Utf8(relato.texto);
  EXPECT_TRUE(fake::Fake().chamadas.empty());
}

TEST_F(Form1SemToolkit, UnloadFechaSemprePulandoFalhas) {
  const struct {
    const char *nome;
    bool abrir;
    int16_t fecha;
  } casos[] = {{"nunca_aberta", false, 0}, {"aberta", true, 0}, {"fechar_falha", true, -9}};
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.nome);
    fake::Fake().Reinicia();
    Form1 f(toolkit);
    if (caso.abrir) f.Click(Controle::Cmd_Abre);
    fake::Fake().resultados["ECFCloseSerial"].push_back(caso.fecha);
    toolkit.operacoes.clear();
    f.Descarrega();
    EXPECT_TRUE(toolkit.operacoes.empty()) << "nothing is shown, not even a failure";
    EXPECT_EQ(fake::Fake().De("ECFCloseSerial").size(), 1u);
  }
}

// Every button and option of the description reaches its own handler, seen by what the click
// does: a port option stores the port its caption names, a speed option the speed its caption
// names, a load option enables the bank box or not, and each button asks the library or the
// window for its own first step. A click on any other control (frames, labels, the bank box,
// the bar) does nothing at all. The Qt window connects the clicks of ControlesComTratador():
// exactly the buttons and options.
TEST_F(Form1SemToolkit, CadaBotaoEOpcaoChegaAoSeuTratador) {
  // A button's first step, which no other handler takes.
  const std::map<std::string, std::function<bool(const std::vector<Operacao> &)>> botoes = {
      {"Cmd_Abre", [](const auto &) { return !fake::Fake().De("ECFOpenSerial").empty(); }},
      {"Cmd_Fecha", [](const auto &) { return !fake::Fake().De("ECFCloseSerial").empty(); }},
      {"Cmd_Enviar",
       [](const auto &ops) {
         return std::find(ops.begin(), ops.end(), LeValue("Opt_Total", false)) != ops.end();
       }},
  };
  const auto numero = [](std::u16string_view caption) {
    int32_t n = 0;
    for (const char16_t ch : caption)
      if (ch >= u'0' && ch <= u'9') n = n * 10 + (ch - u'0');
    return n;
  };
  const auto comTratador = Form1::ControlesComTratador();
  teste::PastaTemporaria::EscreveLeiaute(kCurto);
  for (const auto &d : form1::kControles) {
    SCOPED_TRACE(d.nome);
    const bool clicavel = d.tipo == form1::Tipo::Botao || d.tipo == form1::Tipo::Opcao;
    EXPECT_EQ(std::find(comTratador.begin(), comTratador.end(), d.controle) != comTratador.end(),
              clicavel);
    fake::Fake().Reinicia();
    teste::ToolkitGravado t;
    Form1 f(t);
    t.operacoes.clear();
    f.Click(d.controle);
    const std::vector<Operacao> &ops = t.operacoes;
    int32_t porta = 0, velocidade = 0;
    if (d.tipo == form1::Tipo::Botao) {
      ASSERT_TRUE(botoes.contains(d.nome)) << "a button of the description with no known step";
      EXPECT_TRUE(botoes.at(d.nome)(ops)) << ::testing::PrintToString(ops);
    } else if (d.tipo == form1::Tipo::Opcao && d.container == Controle::Frame3) {
      porta = numero(d.caption);
      EXPECT_TRUE(ops.empty());
    } else if (d.tipo == form1::Tipo::Opcao && d.container == Controle::Frame4) {
      velocidade = numero(d.caption);
      EXPECT_TRUE(ops.empty());
    } else if (d.tipo == form1::Tipo::Opcao) {
      const bool parcial = std::u16string_view(d.caption) == u"Carga Parcial";
      ASSERT_FALSE(ops.empty());
      EXPECT_EQ(ops.front(), teste::Enabled("Combo_Banco", parcial))
          << ::testing::PrintToString(ops);
    } else {
      EXPECT_TRUE(ops.empty()) << ::testing::PrintToString(ops);
    }
    // Only a button reaches the library.
    if (d.tipo != form1::Tipo::Botao) {
      EXPECT_TRUE(fake::Fake().chamadas.empty());
    }
    EXPECT_EQ(f.PortaSerial, porta);
    EXPECT_EQ(f.VelocidadeSerial, velocidade);
  }
}

// ProgressBar1 refuses what no bar can show, before the toolkit is touched; the failure's
// text names the value and the maximum.
// Enviar hands the load, and nothing else, to ExecutaModal, which a window runs off its own
// thread: the bar's reset and the reads of the options come before it, every call of the
// library and every report of the run (the end message included) inside it, and a failure's
// box after it, on the window's thread again.
TEST_F(Form1SemToolkit, EnviarCarregaNumaOperacaoModal) {
  toolkit.marcador = [] { return static_cast<int64_t>(fake::Fake().chamadas.size()); };
  teste::PastaTemporaria::EscreveLeiaute(kCurto);
  Form1 f(toolkit);
  for (Controle c : {Controle::Opt_Com1, Controle::Opt_Velo_1, Controle::Cmd_Abre}) f.Click(c);
  toolkit.optTotal = true;
  f.Click(Controle::Opt_Total);
  toolkit.operacoes.clear();
  toolkit.modais.clear();
  fake::Fake().chamadas.clear();

  f.Click(Controle::Cmd_Enviar);
  ASSERT_EQ(toolkit.modais.size(), 1u);
  const auto m = toolkit.modais[0];
  const std::vector<Operacao> antes(toolkit.operacoes.begin(),
                                    toolkit.operacoes.begin() + static_cast<ptrdiff_t>(m.primeira));
  const std::vector<Operacao> dentro(toolkit.operacoes.begin() + static_cast<ptrdiff_t>(m.primeira),
                                     toolkit.operacoes.begin() + static_cast<ptrdiff_t>(m.fim));
  EXPECT_EQ(antes, (std::vector<Operacao>{Value(0), Repinta(), LeValue("Opt_Total", true)}));
  EXPECT_EQ(dentro, kCargaTotal);
  EXPECT_EQ(m.fim, toolkit.operacoes.size());
  EXPECT_EQ(m.marcaInicio, 0);
  EXPECT_EQ(m.marcaFim, static_cast<int64_t>(fake::Fake().chamadas.size()));

  // The file gone: the run fails inside, and its box comes after the modal operation.
  std::filesystem::remove("LEIAUTE.TXT");
  toolkit.operacoes.clear();
  toolkit.modais.clear();
  f.Click(Controle::Cmd_Enviar);
  ASSERT_EQ(toolkit.modais.size(), 1u);
  ASSERT_FALSE(toolkit.operacoes.empty());
  EXPECT_EQ(toolkit.modais[0].fim, toolkit.operacoes.size() - 1);
  EXPECT_EQ(toolkit.operacoes.back().tipo, teste::Tipo::MsgBox);
  EXPECT_EQ(toolkit.operacoes.back().icone, static_cast<int>(form1::Icone::Critico));
}

// Only Enviar does: the other handlers run on the window's thread as they are.
TEST_F(Form1SemToolkit, SoEnviarUsaAOperacaoModal) {
  teste::PastaTemporaria::EscreveLeiaute(kCurto);
  Form1 f(toolkit);
  ASSERT_TRUE(f.Carrega());
  for (Controle c : {Controle::Opt_Com1, Controle::Opt_Velo_1, Controle::Cmd_Abre,
                     Controle::Opt_Parcial, Controle::Opt_Total, Controle::Cmd_Fecha})
    f.Click(c);
  f.Descarrega();
  EXPECT_TRUE(toolkit.modais.empty());
}

TEST_F(Form1SemToolkit, BarraRecusaValorForaDaFaixa) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char *nome;
    float valor;
    std::string texto;
  } valores[] = {
      {"negativo", -1.0f, "Valor inválido para a barra de progresso: -1 (máximo 100)"},
      {"acima_do_max", 100.5f, "Valor inválido para a barra de progresso: 100.5 (máximo 100)"},
      {"infinito", inf, "Valor inválido para a barra de progresso: inf (máximo 100)"},
      {"nan", nan, "Valor inválido para a barra de progresso: nan (máximo 100)"},
  };
  Form1 f(toolkit);
  f.DefineMaxProgresso(100);
  f.DefineValueProgresso(40);
  for (const auto &v : valores) {
    SCOPED_TRACE(v.nome);
    toolkit.operacoes.clear();
    try {
      f.DefineValueProgresso(v.valor);
      ADD_FAILURE() << "accepted";
    } catch (const std::out_of_range &e) {
      EXPECT_EQ(std::string(e.what()), v.texto);
    }
    EXPECT_TRUE(toolkit.operacoes.empty());
  }
  for (float m : {-1.0f, inf, nan}) EXPECT_THROW(f.DefineMaxProgresso(m), std::out_of_range);
  EXPECT_TRUE(toolkit.operacoes.empty());
  // A Max below the value brings the value down with it: the old value is refused above it.
  f.DefineMaxProgresso(10);
  EXPECT_THROW(f.DefineValueProgresso(11), std::out_of_range);
  f.DefineValueProgresso(10);
  f.DefineMaxProgresso(0);
  f.DefineValueProgresso(0);
  EXPECT_EQ(toolkit.operacoes, (std::vector<Operacao>{Max(10), Repinta(), Value(10), Repinta(),
                                                      Max(0), Repinta(), Value(0), Repinta()}));
}

}  // namespace
