// The recording view that the logic's tests rely on: reads answer what the test set, and every
// operation is kept in order with its marker.
#include "tests/support/vista_gravadora.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace teste;
using vista::Controle;
using vista::Icone;
using vista::Opcao;
using vista::Rotulo;

TEST(VistaGravadora, GuardaCadaOperacaoEmOrdem) {
  VistaGravadora v;
  v.optTotal = true;
  v.textoBanco = u" 001 ";
  int64_t conta = 10;
  // Each recorded operation takes the marker's next value, so the ten calls below are stamped 10
  // through 19 in call order.
  v.marcador = [&conta] { return conta++; };

  v.DefineCaption(Rotulo::Lbl_retorno, u"Porta Fechada: ");
  v.DefineEnabled(Controle::Combo_Banco, true);
  // Reads are recorded as well, with the answer the test set. Opt_Parcial was never set, so it
  // reads false.
  EXPECT_TRUE(v.LeValue(Opcao::Opt_Total));
  EXPECT_FALSE(v.LeValue(Opcao::Opt_Parcial));
  EXPECT_EQ(v.LeTextoBanco(), u" 001 ");
  v.AddItemBanco(u"");
  v.DefineMaxProgresso(1000);
  // 1000 / 3.0f rounds to the float 333.33334f. Values compare exactly, so one differing in the
  // last bit would not match.
  v.DefineValueProgresso(1000 / 3.0f);
  v.MsgBox(u"Alteração Concluída !!!", Icone::Informacao);
  v.MsgBox(u"Escolha", Icone::Exclamacao, u"Título");

  const std::vector<Operacao> esperadas = {
      Caption(Rotulo::Lbl_retorno, u"Porta Fechada: ", 10),
      Enabled(Controle::Combo_Banco, true, 11),
      LeValue(Opcao::Opt_Total, true, 12),
      LeValue(Opcao::Opt_Parcial, false, 13),
      LeTexto(u" 001 ", 14),
      AddItem(u"", 15),
      Max(1000, 16),
      Value(333.33334f, 17),
      Msg(u"Alteração Concluída !!!", Icone::Informacao, std::nullopt, 18),
      Msg(u"Escolha", Icone::Exclamacao, u"Título", 19),
  };
  EXPECT_EQ(v.operacoes, esperadas);
  EXPECT_NE(Value(333.33334f), Value(333.33331f)) << "values compare exactly";
  // A message box with no title and one with an empty title are recorded as different operations.
  EXPECT_NE(Msg(u"x", Icone::Informacao), Msg(u"x", Icone::Informacao, u"")) << "no title vs empty";
}

// Operations built without a marker print @0. The icon prints as its number and a float with six
// decimals.
TEST(VistaGravadora, ImprimeLegivel) {
  const struct {
    Operacao op;
    const char *texto;
  } casos[] = {
      {Caption(Rotulo::Lbl_Banco, u"Alteração do Banco: 001", 2),
       "Caption Lbl_Banco \"Alteração do Banco: 001\" @2"},
      {Value(1000 / 3.0f), "Value ProgressBar1 333.333344 @0"},
      {Msg(u"Fim", Icone::Exclamacao, u"T"), "MsgBox \"Fim\" icone 48 titulo \"T\" @0"},
      {LeValue(Opcao::Opt_Parcial, false), "LeValue Opt_Parcial false @0"},
  };
  for (const auto &caso : casos) {
    std::ostringstream os;
    os << caso.op;
    EXPECT_EQ(os.str(), caso.texto);
  }
}

}  // namespace
