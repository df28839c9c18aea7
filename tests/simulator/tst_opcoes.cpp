// The simulated printer's command line, read without starting it: what each option sets, and
// the message of each one refused (the program prints it with the usage line, status 2).
#include "simulator/opcoes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using simulador::Falha;

// Adds a program name as argv[0], as a real command line has. The pointers refer into args, which
// stays alive until LeOpcoes returns.
simulador::Opcoes Le(std::vector<std::string> args) {
  args.insert(args.begin(), "simulador-ecf");
  std::vector<const char *> argv;
  argv.reserve(args.size());
  for (const auto &a : args) argv.push_back(a.c_str());
  return simulador::LeOpcoes(static_cast<int>(argv.size()), argv.data());
}

// Values are stored as given: --record fills registro, and "hangup-after:3" sets Desliga with a
// count of 3. With --pty alone, baud and delay stay 0 and no fault is set.
TEST(Opcoes, CadaOpcaoDefineOSeu) {
  const auto o = Le({"--device", "/dev/ttyS1", "--record", "r.txt", "--baud", "19200", "--delay",
                     "60000", "--fault", "hangup-after:3"});
  EXPECT_FALSE(o.pty);
  EXPECT_EQ(o.dispositivo, "/dev/ttyS1");
  EXPECT_EQ(o.registro, "r.txt");
  EXPECT_EQ(o.baud, 19200);
  EXPECT_EQ(o.atrasoMs, 60000);
  EXPECT_EQ(o.config.falha, Falha::Desliga);
  EXPECT_EQ(o.config.desligaApos, 3u);

  const auto p = Le({"--pty"});
  EXPECT_TRUE(p.pty);
  EXPECT_EQ(p.baud, 0);
  EXPECT_EQ(p.atrasoMs, 0);
  EXPECT_EQ(p.config.falha, Falha::Nenhuma);
}

// Only the "-after:" forms carry a count. silent-after puts it in silenciaApos, and hangup-after
// puts it in desligaApos.
TEST(Opcoes, CadaFalha) {
  struct Caso {
    const char *valor;
    Falha falha;
    unsigned n;
  };
  const Caso casos[] = {
      {"silent", Falha::Silencio, 0},        {"refuse", Falha::Recusa, 0},
      {"garble", Falha::Quebra, 0},          {"silent-after:2", Falha::SilencioApos, 2},
      {"hangup-after:0", Falha::Desliga, 0},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.valor);
    const auto o = Le({"--pty", "--fault", c.valor});
    EXPECT_EQ(o.config.falha, c.falha);
    EXPECT_EQ(c.falha == Falha::SilencioApos ? o.config.silenciaApos : o.config.desligaApos, c.n);
  }
}

// --help and --version ask for a text: they win wherever they stand, over values that would
// otherwise be refused, and --help over --version.
TEST(Opcoes, AjudaEVersao) {
  using Pedido = simulador::Opcoes::Pedido;
  struct Caso {
    std::vector<std::string> args;
    Pedido pedido;
  };
  // The "explode" case shows that a value which would otherwise throw is not even checked when a
  // text is asked for.
  const Caso casos[] = {
      {{"--help"}, Pedido::Ajuda},
      {{"--version"}, Pedido::Versao},
      {{"--pty", "--baud", "9600", "--help"}, Pedido::Ajuda},
      {{"--fault", "explode", "--version"}, Pedido::Versao},
      {{"--version", "--help"}, Pedido::Ajuda},
      {{"--help", "--version"}, Pedido::Ajuda},
      {{"--pty"}, Pedido::Servir},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(Le(c.args).pedido, c.pedido);
  }
  // The version text starts with the program name and a space.
  EXPECT_TRUE(std::string(simulador::kVersao).starts_with("simulador-ecf "));
}

// A refused command line throws ErroDeUso with the message as what(). Baud 49 and 4000001 fail
// where 19200 passes, a 60001 ms delay fails where 60000 passes, and having neither or both of
// --pty and --device gives the same message.
TEST(Opcoes, RecusadasDizemPorque) {
  struct Caso {
    std::vector<std::string> args;
    const char *mensagem;
  };
  const Caso casos[] = {
      {{"--pty", "--fault", "explode"}, "falha inválida: explode"},
      {{"--pty", "--fault", "hangup-after:1000000001"}, "falha inválida: hangup-after:1000000001"},
      {{"--pty", "--baud", "49"}, "velocidade inválida"},
      {{"--pty", "--baud", "4000001"}, "velocidade inválida"},
      {{"--pty", "--delay", "60001"}, "atraso inválido"},
      {{"--pty", "--verbose"}, "opção desconhecida: --verbose"},
      {{"--pty", "-h"}, "opção desconhecida: -h"},
      {{"--pty", "--baud"}, "falta o valor de --baud"},
      {{}, "escolha --pty ou --device"},
      {{"--pty", "--device", "/dev/null"}, "escolha --pty ou --device"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.mensagem);
    try {
      Le(c.args);
      ADD_FAILURE() << "accepted";
    } catch (const simulador::ErroDeUso &e) {
      EXPECT_STREQ(e.what(), c.mensagem);
    }
  }
}

}  // namespace
