// The terminal view of a load: the progress line cut to the terminal's width, redrawn in place,
// and one plain line per command off a terminal.
#include "command_line/vista_terminal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

using linha_comando::Colunas;
using linha_comando::LinhaDeProgresso;
using linha_comando::VistaTerminal;

namespace {

struct CasoLinha {
  const char *nome;
  std::string caption;
  int atual, total, largura;
  std::string linha;
};

void PrintTo(const CasoLinha &c, std::ostream *os) {
  *os << c.nome;
}

const std::string kCaption = "Alteração do Banco: 280";

// A line never reaches the terminal's last column: at most `largura` - 1 columns.
const CasoLinha kLinhas[] = {
    {"cabe", kCaption, 12, 40, 80, "Alteração do Banco: 280  12 de 40"},
    {"quarenta_colunas", kCaption, 12, 40, 40, "Alteração do Banco: 280  12 de 40"},
    {"exatamente_uma_a_menos", kCaption, 12, 40, 34, "Alteração do Banco: 280  12 de 40"},
    {"uma_coluna_a_menos_corta", kCaption, 12, 40, 33, "Alteração do Banco: 2…  12 de 40"},
    {"vinte_colunas", kCaption, 12, 40, 20, "Alteraçã…  12 de 40"},
    {"so_a_contagem_nao_cabe", kCaption, 12, 40, 10, "Alteração"},
    {"uma_coluna", kCaption, 1, 1, 1, ""},
    {"largura_desconhecida", kCaption, 1, 2, 0, "Alteração do Banco: 280  1 de 2"},
    // A wide character is two columns and is never cut in half.
    {"largos", "銀行 001", 1, 1, 12, "銀…  1 de 1"},
    {"sem_espaco_antes_das_reticencias", kCaption, 1, 3, 20, "Alteração…  1 de 3"},
    {"largo_nao_partido", "銀行 001", 1, 1, 13, "銀…  1 de 1"},
    {"acento_combinado", "Banco: Sa\xcc\x83o", 1, 1, 30, "Banco: Sa\xcc\x83o  1 de 1"},
};

class Linhas : public ::testing::TestWithParam<CasoLinha> {};

TEST_P(Linhas, CortadaNaLargura) {
  const CasoLinha &c = GetParam();
  const std::string linha = LinhaDeProgresso(c.caption, c.atual, c.total, c.largura);
  EXPECT_EQ(linha, c.linha);
  EXPECT_LT(Colunas(linha), c.largura > 0 ? c.largura : 80);
}

INSTANTIATE_TEST_SUITE_P(Tabela, Linhas, ::testing::ValuesIn(kLinhas),
                         [](const auto &caso) { return std::string(caso.param.nome); });

TEST(Colunas, ContaColunasNaoBytes) {
  EXPECT_EQ(Colunas("Alteração"), 9);
  EXPECT_EQ(Colunas("銀行"), 4);
  EXPECT_EQ(Colunas("a\xcc\x83"), 1);
  EXPECT_EQ(Colunas("\xff"), 1);  // a byte that starts nothing counts as one
}

// Each draw goes back to the line's start and clears what a longer line left.
TEST(VistaTerminal, RedesenhaNoLugarNaLarguraDoMomento) {
  std::ostringstream saida;
  int largura = 20;
  VistaTerminal vista(saida, [&largura] { return largura; });
  vista.Inicio(100, 100, 3);
  vista.Banco(u"Alteração do Banco: 001");
  vista.ComandoEnviado(u"001", 1, true);
  vista.Banco(u"Alteração do Banco: 002");
  largura = 40;
  vista.Redesenha();  // a resize
  vista.ComandoEnviado(u"002", 1, true);
  vista.Fim(u"Alteração Concluída !!!", carga::Icone::Informacao);
  EXPECT_EQ(saida.str(),
            "\rAlteração…  1 de 3\x1b[K"
            "\rAlteração…  2 de 3\x1b[K"
            "\rAlteração do Banco: 002  2 de 3\x1b[K"
            "\n");
}

// Off a terminal nothing is redrawn: one line per command, as a log wants it.
TEST(VistaTerminal, ForaDoTerminalUmaLinhaPorComando) {
  std::ostringstream saida;
  VistaTerminal vista(saida, nullptr);
  vista.Inicio(100, 100, 3);
  vista.Banco(u"Alteração do Banco: 001");
  vista.ComandoEnviado(u"001", 1, true);
  vista.Banco(u"Alteração do Banco: ");
  vista.ComandoEnviado(u"", 0, true);
  // A line whose write was never made is not a printer's silence.
  vista.Banco(u"Alteração do Banco: 002");
  vista.ComandoEnviado(u"002", 0, false);
  vista.Redesenha();
  vista.TerminaLinha();
  EXPECT_EQ(saida.str(),
            "Banco 001: confirmado\n"
            "Linha em branco: não confirmado (resultado 0)\n"
            "Banco 002: não enviado\n");
}

// A stop asked after the line was drawn: the signal's notice took the line's place and ended
// it, so no empty line follows; a line drawn after the stop is ended as usual.
TEST(VistaTerminal, ParadaTerminaALinhaUmaVezSo) {
  std::atomic<int> parada{0};
  std::ostringstream saida;
  VistaTerminal vista(
      saida, [] { return 40; }, &parada);
  vista.Inicio(100, 100, 2);
  vista.Banco(u"Alteração do Banco: 001");
  parada = 2;
  vista.TerminaLinha();
  EXPECT_EQ(saida.str(), "\rAlteração do Banco: 001  1 de 2\x1b[K");

  std::ostringstream depois;
  VistaTerminal outra(
      depois, [] { return 40; }, &parada);
  outra.Inicio(100, 100, 2);
  outra.Banco(u"Alteração do Banco: 001");
  outra.TerminaLinha();
  EXPECT_EQ(depois.str(), "\rAlteração do Banco: 001  1 de 2\x1b[K\n");
}

}  // namespace
