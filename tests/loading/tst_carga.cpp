// The load run against the recording of its reports and the fake printer-link library, found
// by the program's own lookup. Every report is marked with the number of library calls made
// before it, so the sequences below also place each command among the reports: with the fake's
// default answer (read 1) one command is two calls, a write and a read.
#include "loading/carga.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "loading/sha256.h"
#include "printer_link/texto.h"
#include "tests/support/fake_quorvel/fake_quorvel.h"
#include "tests/support/linhas.h"
#include "tests/support/pasta_temporaria.h"
#include "tests/support/vista_gravadora.h"

using ecf::DeUtf8;
using ecf::Utf8;

namespace {

using carga::Icone;
using teste::Caption;
using teste::Comando;
using teste::Inicio;
using teste::LinhaDe;
using teste::Msg;
using teste::Operacao;
using teste::Value;

const std::u16string kConcluida = u"Alteração Concluída !!!";
const std::u16string kNaoEncontrado = u"Banco não encontrado no LEIAUTE.TXT!!!";

// This process's open descriptors on a file named LEIAUTE.TXT (Linux /proc): tells whether a
// reader is open.
std::vector<int> DescritoresLeiaute() {
  std::vector<int> fds;
  std::error_code erro;
  for (const auto &fd : std::filesystem::directory_iterator("/proc/self/fd", erro)) {
    std::error_code e;
    const auto alvo = std::filesystem::read_symlink(fd.path(), e);
    if (!e && alvo.filename() == "LEIAUTE.TXT") fds.push_back(std::stoi(fd.path().filename()));
  }
  if (erro) throw std::runtime_error("cannot list /proc/self/fd: " + erro.message());
  return fds;
}

Operacao Banco(const std::u16string &texto, int64_t marca) {
  return Caption("Lbl_Banco", u"Alteração do Banco: " + texto, marca);
}

// The run with the type as the window passes it ("Total", or any other text for a partial
// load); a failure that ended it (other than commands never written) is thrown as its message.
carga::Resultado Carrega(carga::Andamento &andamento, const std::u16string &tipo,
                         const std::u16string &banco) {
  carga::Resultado r = carga::CargaLeiaute(andamento, carga::TipoDe(tipo), banco);
  if (r.status == carga::Falha && r.naoEscritos == 0) throw std::runtime_error(r.mensagem);
  return r;
}

class Carga : public ::testing::Test {
 protected:
  Carga() {
    ecf.Reinicia();
    vista.marcador = [this] { return static_cast<int64_t>(ecf.chamadas.size()); };
  }

  // The frames written, in order.
  std::vector<std::string> Quadros() const {
    std::vector<std::string> quadros;
    for (const auto &c : ecf.De("ECFWriteSerial")) {
      EXPECT_EQ(c.numeros.at(0), static_cast<int32_t>(c.bytes.size()));
      quadros.push_back(c.bytes);
    }
    return quadros;
  }

  teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
  fake::Estado &ecf = fake::Fake();
  teste::AndamentoGravado vista;
};

struct CasoCarga {
  const char *nome;
  std::string bytes;
  std::u16string tipo;
  std::u16string banco;
  std::vector<Operacao> operacoes;
  std::vector<std::string> quadros;
};

// Parameters print as their names, not as bytes.
void PrintTo(const CasoCarga &caso, std::ostream *os) {
  *os << caso.nome;
}

class Sequencia : public Carga, public ::testing::WithParamInterface<CasoCarga> {};

TEST_P(Sequencia, OperacoesEComandosEmOrdem) {
  const CasoCarga &caso = GetParam();
  teste::PastaTemporaria::EscreveLeiaute(caso.bytes);
  Carrega(vista, caso.tipo, caso.banco);
  EXPECT_EQ(vista.operacoes, caso.operacoes);
  EXPECT_EQ(Quadros(), caso.quadros);
}

// Four lines of 48 bytes and CR LF: 200 bytes.
const std::string k200 = LinhaDe("001", 48) + "\r\n" + LinhaDe("002", 48) + "\r\n" +
                         LinhaDe("003", 48) + "\r\n" + LinhaDe("004", 48) + "\r\n";
// Three lines, 33 + 33 + 34 bytes, the last without an end: 100 bytes.
const std::string k100 =
    LinhaDe("001", 31) + "\r\n" + LinhaDe("002", 31) + "\r\n" + LinhaDe("003", 34);
// Spaces, a blank line, a one-character line and a tab: 21 bytes.
const std::string kMisto = "  001 A  \r\n\r\n7\r\n\t12 B";
// A code in bytes 0x80-0xFF and a layout that must reach the printer byte for byte.
const std::string kAlto =
    "\xC7\xE7\x80 \xA0"
    "Altera\xE7\xE3o\x81 \r";

const std::vector<CasoCarga> kTotais = {
    {"duzentos_bytes_quatro_linhas",
     k200,
     u"Total",
     u"",
     {Inicio(200, 0), Banco(u"001", 0), Comando(u"001", 1, 2), Value(65, 2), Banco(u"002", 2),
      Comando(u"002", 1, 4), Value(130, 4), Banco(u"003", 4), Comando(u"003", 1, 6), Value(195, 6),
      Banco(u"004", 6), Comando(u"004", 1, 8), Value(200, 8),
      Msg(kConcluida, Icone::Informacao, 8)},
     {"*38|" + LinhaDe("001", 48), "*38|" + LinhaDe("002", 48), "*38|" + LinhaDe("003", 48),
      "*38|" + LinhaDe("004", 48)}},
    {"cem_bytes_tres_linhas",
     k100,
     u"Total",
     u"",
     {Inicio(100, 0), Banco(u"001", 0), Comando(u"001", 1, 2), Value(65, 2), Banco(u"002", 2),
      Comando(u"002", 1, 4), Value(100, 4), Banco(u"003", 4), Comando(u"003", 1, 6), Value(100, 6),
      Msg(kConcluida, Icone::Informacao, 6)},
     {"*38|" + LinhaDe("001", 31), "*38|" + LinhaDe("002", 31), "*38|" + LinhaDe("003", 34)}},
    // Blank lines are sent too, as empty layouts; spaces reach neither label nor printer.
    {"linhas_aparadas_vazias_e_curtas",
     kMisto,
     u"Total",
     u"",
     {Inicio(21, 0), Banco(u"001", 0), Comando(u"001", 1, 2), Value(21, 2), Banco(u"", 2),
      Comando(u"", 1, 4), Value(21, 4), Banco(u"7", 4), Comando(u"7", 1, 6), Value(21, 6),
      Banco(u"\t12", 6), Comando(u"\t12", 1, 8), Value(21, 8),
      Msg(kConcluida, Icone::Informacao, 8)},
     {"*38|001 A", "*38|", "*38|7", "*38|\t12 B"}},
    {"bytes_altos",
     kAlto,
     u"Total",
     u"",
     {Inicio(17, 0), Banco(u"Çç€", 0), Comando(u"Çç€", 1, 2), Value(17, 2),
      Msg(kConcluida, Icone::Informacao, 2)},
     {"*38|\xC7\xE7\x80 \xA0"
      "Altera\xE7\xE3o\x81"}},
    {"arquivo_vazio", "", u"Total", u"", {Inicio(0, 0), Msg(kConcluida, Icone::Informacao, 0)}, {}},
};

INSTANTIATE_TEST_SUITE_P(Total, Sequencia, ::testing::ValuesIn(kTotais),
                         [](const auto &caso) { return std::string(caso.param.nome); });

// 1,000 bytes: codes that a longer or shorter key must not match come before the ones it must,
// and "002" appears three times.
const std::string kInicioMil =
    "001 A\r\n  002 B  \r\n002 C\r\n70 D\r\n7\r\n123 E\r\n12\r\n002 F\r\n";
const std::string kUltimaMil = LinhaDe("999", 1000 - kInicioMil.size());
std::string Mil() {
  return kInicioMil + kUltimaMil;
}

std::vector<Operacao> Achou(const std::u16string &banco, float n, float quarto, float terco) {
  return {Inicio(static_cast<int16_t>(n), 0),
          Value(quarto, 0),
          Banco(banco, 0),
          Value(terco, 0),
          Comando(banco.substr(0, 3), 1, 2),
          Value(n, 2),
          Msg(kConcluida, Icone::Informacao, 2)};
}

const std::vector<Operacao> kNenhum = {Inicio(1000, 0), Msg(kNaoEncontrado, Icone::Exclamacao, 0)};

// Partial loads of the 1,000-byte file: the type and bank chosen, and the one frame sent ("" when
// no line matches). A match shows the bar at a quarter and a third of the file, the bank, the
// full bar and the end message; no match, the bar's maximum and the not-found message.
struct CasoParcialMil {
  const char *nome;
  std::u16string tipo;
  std::u16string banco;
  std::string quadro;
};

const CasoParcialMil kParciaisMil[] = {
    {"banco_longo_so_a_primeira", u"Parcial", u"002 - Banco Dois", "*38|002 B"},
    {"banco_de_um_caractere", u"Parcial", u"7", "*38|7"},
    {"banco_de_dois_caracteres", u"Parcial", u"12", "*38|12"},
    {"codigo_com_espaco", u"Parcial", u"70 D", "*38|70 D"},
    {"ultima_linha", u"Parcial", u"999", "*38|" + kUltimaMil},
    // Any type but exactly "Total" is a partial load.
    {"total_minusculo", u"total", u"001", "*38|001 A"},
    {"total_maiusculo", u"TOTAL", u"001", "*38|001 A"},
    {"total_com_espaco", u"Total ", u"001", "*38|001 A"},
    {"tipo_vazio", u"", u"001", "*38|001 A"},
    {"nenhum_banco", u"Parcial", u"555", ""},
    {"dois_caracteres_sem_linha_igual", u"Parcial", u"00", ""},
};

std::vector<CasoCarga> Parciais() {
  std::vector<CasoCarga> casos;
  for (const CasoParcialMil &c : kParciaisMil) {
    if (c.quadro.empty())
      casos.push_back({c.nome, Mil(), c.tipo, c.banco, kNenhum, {}});
    else
      casos.push_back(
          {c.nome, Mil(), c.tipo, c.banco, Achou(c.banco, 1000, 250, 333.33334f), {c.quadro}});
  }
  // Other files.
  casos.push_back({"novecentos_e_noventa_e_nove_bytes",
                   Mil().substr(1),
                   u"Parcial",
                   u"01 ",
                   Achou(u"01 ", 999, 249.75f, 333),
                   {"*38|01 A"}});
  casos.push_back(
      {"caixa_diferente", "abc A\r\n" + Mil().substr(7), u"Parcial", u"ABC", kNenhum, {}});
  casos.push_back({"arquivo_vazio",
                   "",
                   u"Parcial",
                   u"001",
                   {Inicio(0, 0), Msg(kNaoEncontrado, Icone::Exclamacao, 0)},
                   {}});
  return casos;
}

INSTANTIATE_TEST_SUITE_P(Parcial, Sequencia, ::testing::ValuesIn(Parciais()),
                         [](const auto &caso) { return std::string(caso.param.nome); });

struct CasoFim {
  const char *nome;
  std::string bytes;
  std::u16string tipo;
  std::u16string banco;
  std::vector<int16_t> escritas;  // the fake's results for the writes, then its default
  std::vector<int16_t> leituras;  // the same for the reads
  size_t comandos;
  std::u16string mensagem;
  Icone icone;
  int status;  // the outcome's, decided once by the run
  bool achouBanco = false;
};

void PrintTo(const CasoFim &caso, std::ostream *os) {
  *os << caso.nome;
}

class Fim : public Carga, public ::testing::WithParamInterface<CasoFim> {};

TEST_P(Fim, MensagemNuncaDaFalhaPorSucesso) {
  const CasoFim &caso = GetParam();
  teste::PastaTemporaria::EscreveLeiaute(caso.bytes);
  ecf.resultados["ECFWriteSerial"].assign(caso.escritas.begin(), caso.escritas.end());
  ecf.resultados["ECFReadSerial"].assign(caso.leituras.begin(), caso.leituras.end());
  vista.marcador = nullptr;

  const carga::Resultado r = Carrega(vista, caso.tipo, caso.banco);

  EXPECT_EQ(Quadros().size(), caso.comandos) << "the run goes on to the end";
  EXPECT_EQ(r.status, caso.status);
  EXPECT_EQ(r.mensagem, Utf8(caso.mensagem));
  EXPECT_EQ(r.achouBanco, caso.achouBanco);
  EXPECT_TRUE(r.leuArquivo);
  // What the outcome lists is what was reported, command by command.
  std::vector<Operacao> relatados;
  for (const auto &op : vista.operacoes)
    if (op.tipo == teste::Tipo::Comando) relatados.push_back(op);
  ASSERT_EQ(r.comandos.size(), caso.comandos);
  ASSERT_EQ(relatados.size(), caso.comandos);
  int naoConfirmados = 0;
  for (size_t i = 0; i < r.comandos.size(); ++i) {
    EXPECT_EQ(Comando(r.comandos[i].codigo, r.comandos[i].resultado), relatados[i]);
    naoConfirmados += r.comandos[i].resultado > 0 ? 0 : 1;
  }
  EXPECT_EQ(r.naoConfirmados, naoConfirmados);
  ASSERT_FALSE(vista.operacoes.empty());
  EXPECT_EQ(vista.operacoes.back(), Msg(caso.mensagem, caso.icone));
  EXPECT_EQ(std::count_if(vista.operacoes.begin(), vista.operacoes.end(),
                          [](const Operacao &op) { return op.tipo == teste::Tipo::MsgBox; }),
            1);
}

std::string Linhas(int quantas) {
  std::string s;
  for (int i = 0; i < quantas; ++i) s += "00" + std::to_string(i % 10) + " L\r\n";
  return s;
}

const std::vector<int16_t> kOnzeZeros(11, 0);

std::vector<int16_t> Junta(std::vector<int16_t> a, const std::vector<int16_t> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<CasoFim> kFins = {
    {"todos_confirmados",
     Linhas(3),
     u"Total",
     u"",
     {},
     {},
     3,
     kConcluida,
     Icone::Informacao,
     carga::Concluida,
     false},
    // The first command never answered (eleven zeros), the second refused.
    {"dois_de_tres",
     Linhas(3),
     u"Total",
     u"",
     {},
     Junta(kOnzeZeros, {-1}),
     3,
     u"O ECF não confirmou 2 de 3 comandos!!!",
     Icone::Exclamacao,
     carga::NaoConfirmados,
     false},
    {"dez_de_doze",
     Linhas(12),
     u"Total",
     u"",
     {},
     std::vector<int16_t>(10, -4),
     12,
     u"O ECF não confirmou 10 de 12 comandos!!!",
     Icone::Exclamacao,
     carga::NaoConfirmados,
     false},
    // Only the last read counts: a failed write answered by the printer is confirmed...
    {"escrita_negativa_leitura_positiva",
     Linhas(1),
     u"Total",
     u"",
     {-5},
     {1},
     1,
     kConcluida,
     Icone::Informacao,
     carga::Concluida,
     false},
    {"confirmado_na_terceira_leitura",
     Linhas(1),
     u"Total",
     u"",
     {},
     {0, 0, 3},
     1,
     kConcluida,
     Icone::Informacao,
     carga::Concluida,
     false},
    // ...and a written command that the printer never answered is not.
    {"escrita_positiva_sem_resposta",
     Linhas(1),
     u"Total",
     u"",
     {5},
     kOnzeZeros,
     1,
     u"O ECF não confirmou 1 de 1 comandos!!!",
     Icone::Exclamacao,
     carga::NaoConfirmados,
     false},
    {"parcial_recusado",
     Linhas(3),
     u"Parcial",
     u"001",
     {},
     {-2},
     1,
     u"O ECF não confirmou 1 de 1 comandos!!!",
     Icone::Exclamacao,
     carga::NaoConfirmados,
     true},
    {"parcial_confirmado",
     Linhas(3),
     u"Parcial",
     u"001",
     {},
     {},
     1,
     kConcluida,
     Icone::Informacao,
     carga::Concluida,
     true},
    {"parcial_sem_banco",
     Linhas(3),
     u"Parcial",
     u"004",
     {},
     {},
     0,
     kNaoEncontrado,
     Icone::Exclamacao,
     carga::BancoNaoEncontrado,
     false},
    {"total_vazio",
     "",
     u"Total",
     u"",
     {},
     {},
     0,
     kConcluida,
     Icone::Informacao,
     carga::Concluida,
     false},
    {"parcial_vazio",
     "",
     u"Parcial",
     u"001",
     {},
     {},
     0,
     kNaoEncontrado,
     Icone::Exclamacao,
     carga::BancoNaoEncontrado,
     false},
};

INSTANTIATE_TEST_SUITE_P(Mensagens, Fim, ::testing::ValuesIn(kFins),
                         [](const auto &caso) { return std::string(caso.param.nome); });

TEST_F(Carga, ArquivoNoLimiteCarrega) {
  // 504 lines of 65 bytes, then 7 bytes: 32,767.
  std::string bytes;
  for (int i = 0; i < 504; ++i) bytes += LinhaDe("001", 63) + "\r\n";
  bytes += LinhaDe("505", 7);
  ASSERT_EQ(bytes.size(), 32767u);
  teste::PastaTemporaria::EscreveLeiaute(bytes);

  Carrega(vista, u"Total", u"");

  EXPECT_EQ(Quadros().size(), 505u);
  ASSERT_GE(vista.operacoes.size(), 3u);
  EXPECT_EQ(vista.operacoes.front(), Inicio(32767, 0));
  const auto n = vista.operacoes.size();
  EXPECT_EQ(vista.operacoes[n - 5], Value(32760, 1008));
  EXPECT_EQ(vista.operacoes[n - 3], Comando(u"505", 1, 1010));
  EXPECT_EQ(vista.operacoes[n - 2], Value(32767, 1010));
}

// The exact message of each file fault is the layout file's tests' concern; here, which kind of
// failure leaves the load run (the message's opening words), before anything is shown or sent.
struct CasoFalha {
  const char *nome;
  std::function<void()> prepara;
  std::string tipo;
};

TEST_F(Carga, FalhaDoArquivoAntesDeTudo) {
  const CasoFalha casos[] = {
      {"acima_do_limite",
       [] { teste::PastaTemporaria::EscreveLeiaute(LinhaDe("001", 32767) + "\r"); }, "Estouro: "},
      {"ausente", [] {}, "Arquivo não encontrado: "},
      {"pasta", [] { std::filesystem::create_directory("LEIAUTE.TXT"); },
       "Não foi possível ler o arquivo LEIAUTE.TXT: "},
  };
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.nome);
    teste::PastaTemporaria outra{"leiaute", teste::Atual::Sim};  // each case in a folder of its own
    caso.prepara();
    for (const auto &tipo : {u"Total", u"Parcial"}) {
      try {
        Carrega(vista, tipo, u"001");
        ADD_FAILURE() << "no failure";
      } catch (const std::runtime_error &e) {
        EXPECT_TRUE(std::string(e.what()).starts_with(caso.tipo)) << e.what();
      }
      EXPECT_TRUE(vista.operacoes.empty()) << "Max is not set";
      EXPECT_TRUE(ecf.chamadas.empty()) << "nothing is sent";
    }
  }
}

// A file that grows or is rewritten once the run has started: the run was read whole before its
// start, so it sends what it read and nothing else, and its fingerprint is of those bytes.
class VistaQueMudaOArquivo : public teste::AndamentoGravado {
 public:
  std::string novo;  // what LEIAUTE.TXT holds from the first command on
  bool acrescenta = false;
  void ComandoEnviado(const std::u16string &codigo, int16_t resultado, bool escrito) override {
    AndamentoGravado::ComandoEnviado(codigo, resultado, escrito);
    if (mudou_) return;
    mudou_ = true;
    std::ofstream f("LEIAUTE.TXT",
                    std::ios::binary | (acrescenta ? std::ios::app : std::ios::trunc));
    f.write(novo.data(), static_cast<std::streamsize>(novo.size()));
    if (!f) throw std::logic_error("cannot change LEIAUTE.TXT");
  }

 private:
  bool mudou_ = false;
};

TEST_F(Carga, ArquivoMudadoDuranteACargaNaoMudaOQueVai) {
  std::string muitas;  // far past the limit
  for (int i = 0; i < 600; ++i) muitas += LinhaDe("009", 63) + "\r\n";
  const struct {
    const char *nome;
    std::string novo;
    bool acrescenta;
  } casos[] = {
      {"cresce_alem_do_limite", muitas, true},
      {"reescrito", "001 OUTRO\r\n\r\n", false},
      {"esvaziado", "", false},
  };
  const std::string inicio = "001 A\r\n002 B\r\n003 C\r\n";
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.nome);
    ecf.Reinicia();
    teste::PastaTemporaria::EscreveLeiaute(inicio);
    VistaQueMudaOArquivo muda;
    muda.novo = caso.novo;
    muda.acrescenta = caso.acrescenta;
    const carga::Resultado r = Carrega(muda, u"Total", u"");
    EXPECT_EQ(r.status, carga::Concluida) << r.mensagem;
    EXPECT_EQ(Quadros(), (std::vector<std::string>{"*38|001 A", "*38|002 B", "*38|003 C"}));
    EXPECT_EQ(r.sha256, carga::sha256::Hex(inicio));
    EXPECT_EQ(muda.comandos, 3);
  }
}

// The marks here count this process's open descriptors on LEIAUTE.TXT.
class Fechamento : public Carga {
 protected:
  Fechamento() {
    vista.marcador = [] { return static_cast<int64_t>(DescritoresLeiaute().size()); };
  }
};

TEST_F(Fechamento, FechaAntesDaMensagemNasDuasSaidasDoLaco) {
  const struct {
    const char *nome;
    std::u16string tipo, banco;
  } casos[] = {{"fim_do_arquivo", u"Total", u""},
               {"banco_achado", u"Parcial", u"002"},
               {"banco_nao_achado", u"Parcial", u"555"}};
  teste::PastaTemporaria::EscreveLeiaute("001 A\r\n002 B\r\n003 C\r\n");
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.nome);
    vista.operacoes.clear();
    Carrega(vista, caso.tipo, caso.banco);
    ASSERT_GE(vista.operacoes.size(), 2u);
    EXPECT_EQ(vista.operacoes.front().tipo, teste::Tipo::Inicio);
    // Read whole and closed before the start: nothing of the run holds the file.
    for (const auto &op : vista.operacoes) EXPECT_EQ(op.marca, 0);
    EXPECT_EQ(vista.operacoes.back().tipo, teste::Tipo::MsgBox);
  }
}

// A bar that refuses a value: the failure leaves the run, which closes its file on the way.
class VistaQueRecusa : public teste::AndamentoGravado {
 public:
  void Progresso(float valor) override {
    AndamentoGravado::Progresso(valor);
    if (valor > 0) throw std::runtime_error("valor recusado");
  }
};

TEST_F(Fechamento, FalhaQueSaiDaCargaFechaOArquivo) {
  const struct {
    const char *nome;
    std::u16string tipo;
    size_t comandos;  // sent before the failure, and not taken back
  } casos[] = {{"total", u"Total", 1}, {"parcial", u"Parcial", 0}};
  teste::PastaTemporaria::EscreveLeiaute("001 A\r\n002 B\r\n");
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.nome);
    ecf.Reinicia();
    VistaQueRecusa recusa;
    recusa.marcador = vista.marcador;
    EXPECT_THROW(Carrega(recusa, caso.tipo, u"001"), std::runtime_error);
    EXPECT_TRUE(DescritoresLeiaute().empty());
    ASSERT_FALSE(recusa.operacoes.empty());
    EXPECT_EQ(recusa.operacoes.back().marca, 0) << "the file was read and closed before";
    EXPECT_NE(recusa.operacoes.back().tipo, teste::Tipo::MsgBox);
    EXPECT_EQ(Quadros().size(), caso.comandos);
  }
}

// The file is read once, whole, before the run reports anything; a partial load that matches on
// the first line still counts and hashes the whole file.
TEST_F(Carga, ParcialLeOArquivoUmaVezInteiro) {
  std::string bytes;
  for (int i = 0; i < 400; ++i) bytes += LinhaDe(i == 0 ? "001" : "002", 70) + "\r\n";
  teste::PastaTemporaria::EscreveLeiaute(bytes);
  const carga::Resultado r = Carrega(vista, u"Parcial", u"001");
  EXPECT_EQ(r.sha256, carga::sha256::Hex(bytes));
  EXPECT_EQ(Quadros().size(), 1u);
  EXPECT_EQ(vista.comandos, 1);
}

// Asks the run to stop, as a signal does, once it has reported `depois` commands (0: before the
// run starts).
class ParaDepoisDe : public teste::AndamentoGravado {
 public:
  ParaDepoisDe(std::atomic<int> &parada, size_t depois, int sinal)
      : parada_(parada), depois_(depois), sinal_(sinal) {
    if (depois_ == 0) parada_.store(sinal_);
  }
  void ComandoEnviado(const std::u16string &codigo, int16_t resultado, bool escrito) override {
    AndamentoGravado::ComandoEnviado(codigo, resultado, escrito);
    if (++vistos_ == depois_) parada_.store(sinal_);
  }

 private:
  std::atomic<int> &parada_;
  size_t depois_;
  int sinal_;
  size_t vistos_ = 0;
};

TEST_F(Carga, ParadaEntreDoisComandos) {
  const struct {  // NOLINT(clang-analyzer-optin.performance.Padding): a table of cases
    const char *nome;
    carga::Tipo tipo;
    std::u16string banco;
    size_t depois;  // commands reported before the stop is asked
    int sinal;
    const char *mensagem;
  } casos[] = {
      {"antes_do_inicio", carga::Tipo::Total, u"", 0, SIGTERM,
       "Carga interrompida por um pedido para terminar o programa depois de 0 de 4 comandos: o "
       "ECF ficou com os leiautes que já tinha"},
      {"depois_do_primeiro", carga::Tipo::Total, u"", 1, SIGINT,
       "Carga interrompida pelo operador depois de 1 de 4 comandos: o ECF ficou com parte dos "
       "leiautes"},
      {"depois_do_terceiro", carga::Tipo::Total, u"", 3, SIGHUP,
       "Carga interrompida porque a sessão caiu depois de 3 de 4 comandos: o ECF ficou com parte "
       "dos leiautes"},
      // After the last command the end message is not shown either.
      {"depois_do_ultimo", carga::Tipo::Total, u"", 4, SIGINT,
       "Carga interrompida pelo operador depois de 4 de 4 comandos: o ECF recebeu todos os "
       "leiautes"},
      {"parcial_depois_do_seu", carga::Tipo::Parcial, u"002", 1, SIGINT,
       "Carga interrompida pelo operador depois de 1 de 1 comandos: o ECF recebeu todos os "
       "leiautes"},
  };
  teste::PastaTemporaria::EscreveLeiaute("001 A\r\n002 B\r\n003 C\r\n004 D\r\n");
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.nome);
    ecf.Reinicia();
    std::atomic<int> parada{0};
    ParaDepoisDe relato(parada, caso.depois, caso.sinal);
    const carga::Resultado r = carga::CargaLeiaute(relato, caso.tipo, caso.banco, {&parada});

    EXPECT_EQ(r.status, 128 + caso.sinal);
    EXPECT_EQ(r.mensagem, caso.mensagem);
    EXPECT_TRUE(r.leuArquivo);
    EXPECT_EQ(r.comandos.size(), caso.depois);
    EXPECT_EQ(Quadros().size(), caso.depois) << "no command after the stop";
    EXPECT_TRUE(DescritoresLeiaute().empty()) << "the file is closed";
    // Stopped right after the command that asked for it: no progress, no end message.
    if (caso.depois == 0) {
      EXPECT_TRUE(relato.operacoes.empty());
    } else {
      ASSERT_FALSE(relato.operacoes.empty());
      EXPECT_EQ(relato.operacoes.back().tipo, teste::Tipo::Comando);
    }
  }
}

// A printer that stays silent through every read of N commands in a row stops the run there,
// with status 1; an answer of any kind (a refusal too) starts the count again, and 0 never
// stops. (A command that could not be written is no silence: the command line's
// ComandoNaoEscritoNaoContaComoEnviado sends five of them with the default limit of 3.)
TEST_F(Carga, ImpressoraMudaParaACarga) {
  const std::vector<int16_t> mudo(11, 0);  // eleven reads with nothing
  const auto leituras = [&](std::initializer_list<int> porComando) {
    std::vector<int16_t> r;
    for (int c : porComando) {
      if (c == 0)
        r.insert(r.end(), mudo.begin(), mudo.end());
      else
        r.push_back(static_cast<int16_t>(c));
    }
    return r;
  };
  const struct {  // NOLINT(clang-analyzer-optin.performance.Padding): a table of cases
    const char *nome;
    std::vector<int16_t> leituras;  // then the fake's default, 1
    int limite;
    size_t comandos;
    int status;
    const char *mensagem;
  } casos[] = {
      {"tres_seguidos", leituras({0, 0, 0}), 3, 3, carga::Falha,
       "Carga parada: o ECF não respondeu a 3 comandos seguidos dentro da espera da troca "
       "(cerca de 3 s cada), depois de 3 de 6 comandos enviados: o ECF ficou com parte dos "
       "leiautes. Um ECF lento demais parece igual; verifique cabo, porta e velocidade"},
      {"depois_de_um_confirmado", leituras({1, 0, 0}), 2, 3, carga::Falha,
       "Carga parada: o ECF não respondeu a 2 comandos seguidos dentro da espera da troca "
       "(cerca de 3 s cada), depois de 3 de 6 comandos enviados: o ECF ficou com parte dos "
       "leiautes. Um ECF lento demais parece igual; verifique cabo, porta e velocidade"},
      {"um_basta", leituras({1, 1, 1, 0}), 1, 4, carga::Falha,
       "Carga parada: o ECF não respondeu a 1 comando dentro da espera da troca (cerca de 3 s "
       "cada), depois de 4 de 6 comandos enviados: o ECF ficou com parte dos leiautes. Um ECF "
       "lento demais parece igual; verifique cabo, porta e velocidade"},
      {"resposta_no_meio_recomeca", leituras({0, 0, 1, 0, 0}), 3, 6, carga::NaoConfirmados,
       "O ECF não confirmou 4 de 6 comandos!!!"},
      {"recusa_e_resposta", leituras({-5, -5, -5, -5, -5, -5}), 1, 6, carga::NaoConfirmados,
       "O ECF não confirmou 6 de 6 comandos!!!"},
      {"nunca_com_zero", leituras({0, 0, 0, 0, 0, 0}), 0, 6, carga::NaoConfirmados,
       "O ECF não confirmou 6 de 6 comandos!!!"},
  };
  teste::PastaTemporaria::EscreveLeiaute("001 A\r\n002 B\r\n003 C\r\n004 D\r\n005 E\r\n006 F\r\n");
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.nome);
    ecf.Reinicia();
    ecf.resultados["ECFReadSerial"].assign(caso.leituras.begin(), caso.leituras.end());
    teste::AndamentoGravado relato;
    const carga::Resultado r =
        carga::CargaLeiaute(relato, carga::Tipo::Total, u"", {nullptr, caso.limite});

    EXPECT_EQ(r.status, caso.status);
    EXPECT_EQ(r.mensagem, caso.mensagem);
    EXPECT_EQ(r.comandos.size(), caso.comandos);
    EXPECT_EQ(relato.comandos, 6) << "the run announces every line at its start";
    EXPECT_EQ(r.previstos, 6);
    EXPECT_TRUE(DescritoresLeiaute().empty()) << "the file is closed";
    ASSERT_FALSE(relato.operacoes.empty());
    if (caso.status == carga::Falha) {
      EXPECT_EQ(relato.operacoes.back(), Msg(DeUtf8(caso.mensagem), Icone::Exclamacao));
    }
  }
}

// The number of commands announced at the start: every line of a total load, blank ones too,
// and one for a partial load, which reads no further than its bank.
TEST_F(Carga, AnunciaOsComandosNoInicio) {
  teste::PastaTemporaria::EscreveLeiaute("001 A\r\n\r\n002 B\r\n003 C");
  carga::CargaLeiaute(vista, carga::Tipo::Total, u"");
  EXPECT_EQ(vista.comandos, 4);
  teste::AndamentoGravado parcial;
  carga::CargaLeiaute(parcial, carga::Tipo::Parcial, u"002");
  EXPECT_EQ(parcial.comandos, 1);
  teste::PastaTemporaria::EscreveLeiaute("");
  teste::AndamentoGravado vazio;
  carga::CargaLeiaute(vazio, carga::Tipo::Total, u"");
  EXPECT_EQ(vazio.comandos, 0);
}

TEST_F(Carga, SemParadaPedidaVaiAteOFim) {
  teste::PastaTemporaria::EscreveLeiaute("001 A\r\n002 B\r\n");
  std::atomic<int> parada{0};
  const carga::Resultado r = carga::CargaLeiaute(vista, carga::Tipo::Total, u"", {&parada});
  EXPECT_EQ(r.status, carga::Concluida);
  EXPECT_EQ(r.comandos.size(), 2u);
  ASSERT_FALSE(vista.operacoes.empty());
  EXPECT_EQ(vista.operacoes.back(), Msg(kConcluida, Icone::Informacao, 4));
}

// A failure comes back in the outcome, with what the run had done by then.
TEST_F(Carga, FalhaVoltaNoResultado) {
  carga::Resultado r = carga::CargaLeiaute(vista, carga::Tipo::Total, u"");  // no file
  EXPECT_EQ(r.status, carga::Falha);
  EXPECT_FALSE(r.leuArquivo);
  EXPECT_TRUE(r.mensagem.starts_with("Arquivo não encontrado: LEIAUTE.TXT na pasta "))
      << r.mensagem;
  EXPECT_EQ(r.sha256, "");

  teste::PastaTemporaria::EscreveLeiaute("001 A\r\n002 B\r\n");
  VistaQueRecusa recusa;
  r = carga::CargaLeiaute(recusa, carga::Tipo::Total, u"");
  EXPECT_EQ(r.status, carga::Falha);
  EXPECT_TRUE(r.leuArquivo);
  EXPECT_EQ(r.mensagem, "valor recusado");
  ASSERT_EQ(r.comandos.size(), 1u);  // sent before the failure, and not taken back
  EXPECT_EQ(r.comandos[0].codigo, u"001");
}

}  // namespace

// Several banks: the lines in the file's order, each code once, each bank's caption as given,
// the bar over each bank's share and full at the end; a bank without a line sends nothing.
TEST_F(Carga, VariosBancosNaOrdemDoArquivo) {
  teste::PastaTemporaria::EscreveLeiaute("001 A\r\n002 B\r\n003 C\r\n");
  const std::vector<std::u16string> bancos = {u"003x", u"001", u"003"};
  const carga::Resultado r = carga::CargaLeiaute(vista, bancos);
  EXPECT_EQ(r.status, carga::Concluida) << r.mensagem;
  EXPECT_EQ(vista.comandos, 2);
  EXPECT_EQ(Quadros(), (std::vector<std::string>{"*38|001 A", "*38|003 C"}));
  std::vector<std::u16string> captions;
  std::vector<float> valores;
  for (const auto &op : vista.operacoes) {
    if (op.tipo == teste::Tipo::Caption) captions.push_back(op.texto);
    if (op.tipo == teste::Tipo::Value) valores.push_back(op.valor);
  }
  EXPECT_EQ(captions,
            (std::vector<std::u16string>{u"Alteração do Banco: 001", u"Alteração do Banco: 003x"}));
  ASSERT_FALSE(valores.empty());
  EXPECT_TRUE(std::is_sorted(valores.begin(), valores.end()));
  EXPECT_EQ(valores.back(), 21.0f);  // the file's length
  EXPECT_EQ(vista.operacoes.back(), Msg(kConcluida, Icone::Informacao, 4));

  ecf.Reinicia();
  teste::AndamentoGravado falta;
  const carga::Resultado f =
      carga::CargaLeiaute(falta, std::vector<std::u16string>{u"001", u"777", u"888"});
  EXPECT_EQ(f.status, carga::BancoNaoEncontrado);
  EXPECT_EQ(f.mensagem,
            "Banco não encontrado no LEIAUTE.TXT!!! Sem linha: 777, 888; nada foi "
            "enviado");
  EXPECT_TRUE(f.comandos.empty());
  EXPECT_TRUE(Quadros().empty());
  EXPECT_TRUE(falta.operacoes.empty());
}
