// The wire format and the simulated printer's behaviour, without any line.
#include <gtest/gtest.h>

#include <string>

#include "quorvel/protocolo.h"
#include "simulator/impressora.h"

using namespace quorvel;
using namespace std::string_literals;

namespace {

// Ascending from NUL, so the data includes 0x02, the start byte, which a frame must carry as data
// because its length field, not a scan for the next start byte, decides where the data ends.
std::string TodosOsBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
  return s;
}

// A frame built by hand, so that the tests do not lean on Monta to check Monta.
std::string AMao(uint8_t tipo, uint8_t seq, const std::string &dados, int ajusteCheck = 0) {
  // Layout built here: 0x02, then a body of kind, sequence, data length high byte and low byte,
  // then the data; for "abc" the body is seven bytes and the frame nine.
  std::string corpo{static_cast<char>(tipo), static_cast<char>(seq),
                    static_cast<char>(dados.size() >> 8), static_cast<char>(dados.size() & 0xFF)};
  corpo += dados;
  // The check byte covers the body only, never the leading 0x02; a nonzero ajusteCheck shifts it
  // to build a frame with a wrong check byte.
  return "\x02"s + corpo + static_cast<char>(Verificacao(corpo) + ajusteCheck);
}

// Empty input gives zero, so the CRC starts from zero.
TEST(Protocolo, VerificacaoEhCrc8Padrao) {
  EXPECT_EQ(Verificacao("123456789"), 0xF4);  // the CRC-8 (poly 0x07) check value
  EXPECT_EQ(Verificacao(""), 0x00);
}

// Data made wholly of NUL or of 0x02 at the largest size checks that neither byte ends or restarts
// a frame early.
TEST(Protocolo, QuadroLevaTodoValorDeByte) {
  for (const std::string &dados :
       {""s, TodosOsBytes(), std::string(kMaxDados, '\0'), std::string(kMaxDados, '\x02')}) {
    SCOPED_TRACE(dados.size());
    const std::string q = Monta(kComando, 200, dados);
    EXPECT_EQ(q, AMao(kComando, 200, dados));
    // Bytes after a whole frame are not consumed, so the next frame is left for the next call.
    const Analise a = Analisa(q + "resto");
    ASSERT_EQ(a.estado, Estado::Inteiro);
    EXPECT_EQ(a.consumidos, q.size());
    EXPECT_EQ(a.quadro.tipo, kComando);
    EXPECT_EQ(a.quadro.seq, 200);
    EXPECT_EQ(a.quadro.dados, dados);
  }
}

// Longer data is cut to kMaxDados, not refused; with the six framing bytes of AMao that gives
// kMaxQuadro.
TEST(Protocolo, MontaCortaNoMaiorTamanho) {
  const std::string q = Monta(kComando, 1, std::string(kMaxDados + 10, 'x'));
  EXPECT_EQ(q.size(), kMaxQuadro);
  EXPECT_EQ(Analisa(q).quadro.dados.size(), kMaxDados);
}

// Every proper prefix, the empty one included, is Falta with nothing consumed, so a caller can
// keep appending bytes and analyse again.
TEST(Protocolo, QuadroIncompletoPedeMaisAteOUltimoByte) {
  const std::string q = Monta(kAceite, 7, "OK");
  for (size_t n = 0; n < q.size(); ++n) {
    SCOPED_TRACE(n);
    const Analise a = Analisa(q.substr(0, n));
    EXPECT_EQ(a.estado, Estado::Falta);
    EXPECT_EQ(a.consumidos, 0u);
  }
  EXPECT_EQ(Analisa(q).estado, Estado::Inteiro);
}

struct CasoEntrada {
  const char *nome;
  std::string entrada;
  Estado estado;
  size_t consumidos;
};

// Lixo consumes up to the next 0x02 after the first byte, or everything if there is none: 3 for
// "xyz", 2 for an unknown kind, 5 for a length of 0x8000, 1 for a repeated start. A length over
// the maximum is refused at once instead of waiting for its data. Quebrado consumes the whole
// declared frame.
TEST(Protocolo, EntradasMalFormadas) {
  const std::string ok = AMao(kComando, 1, "abc");
  const CasoEntrada casos[] = {
      {"lixo até o início seguinte", "xyz" + ok, Estado::Lixo, 3},
      {"lixo sem início algum", "\x01\x03\xff", Estado::Lixo, 3},
      {"tipo desconhecido", "\x02Z" + ok, Estado::Lixo, 2},
      {"tamanho acima do máximo", "\x02\x43\x01\x80\x00"s + ok, Estado::Lixo, 5},
      {"check byte errado", AMao(kComando, 1, "abc", 1) + ok, Estado::Quebrado, ok.size()},
      {"dado alterado",
       "\x02"
       "C\x01\x00\x03"
       "abd"s +
           ok.substr(ok.size() - 1),
       Estado::Quebrado, ok.size()},
      {"início repetido", "\x02" + ok, Estado::Lixo, 1},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    const Analise a = Analisa(c.entrada);
    EXPECT_EQ(a.estado, c.estado);
    EXPECT_EQ(a.consumidos, c.consumidos);
  }
}

struct CasoResposta {
  const char *nome;
  std::string entrada;
  Veredito veredito;
  bool lixo;
  std::string dados;
  size_t sobra;  // bytes left unconsumed
};

// ExaminaResposta seeks the answer to sequence 9: older answers and the command's own echo are
// consumed and passed over, leading garbage only sets lixo, and consumption stops right after the
// first frame that settles the matter, so a broken answer leaves the good one after it unread.
TEST(Protocolo, RespostaAoUltimoQuadro) {
  const std::string aceite9 = Monta(kAceite, 9, "OK9");
  const CasoResposta casos[] = {
      {"nada", "", Veredito::Falta, false, "", 0},
      {"aceite", aceite9, Veredito::Aceite, false, "OK9", 0},
      {"recusa", Monta(kRecusa, 9, "REC"), Veredito::Recusa, false, "REC", 0},
      {"resposta velha antes", Monta(kAceite, 8, "OK8") + aceite9, Veredito::Aceite, false, "OK9",
       0},
      {"só resposta velha", Monta(kRecusa, 8, "X"), Veredito::Falta, false, "", 0},
      {"eco do comando", Monta(kComando, 9, "*38|") + aceite9, Veredito::Aceite, false, "OK9", 0},
      {"lixo antes", "\xff\x00zz"s + aceite9, Veredito::Aceite, true, "OK9", 0},
      {"quebrada", AMao(kAceite, 9, "OK9", 1) + aceite9, Veredito::Quebrada, false, "",
       aceite9.size()},
      {"metade", aceite9.substr(0, 4), Veredito::Falta, false, "", 4},
      {"depois da resposta", aceite9 + "\x02", Veredito::Aceite, false, "OK9", 1},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    const Resposta r = ExaminaResposta(c.entrada, 9);
    EXPECT_EQ(r.veredito, c.veredito);
    EXPECT_EQ(r.dados, c.dados);
    EXPECT_EQ(r.lixo, c.lixo);
    EXPECT_EQ(c.entrada.size() - r.consumidos, c.sobra);
  }
}

// The simulated printer's behaviour.

std::string Comando(uint8_t seq, const std::string &dados) {
  return Monta(kComando, seq, dados);
}

// Returns the first frame of the action's answer, recording a failure when that answer is not one
// whole frame.
Quadro Resposta1(const simulador::Acao &a) {
  const Analise r = Analisa(a.resposta);
  EXPECT_EQ(r.estado, Estado::Inteiro);
  return r.quadro;
}

// Printable ASCII passes through; every other byte, and the backslash itself, becomes a lowercase
// \xNN escape, so in the log "\x" always starts an escape; each line ends in a newline.
TEST(Impressora, RegistroEscapaForaDoImprimivel) {
  EXPECT_EQ(simulador::LinhaRegistro("*38|001 ab~"), "*38|001 ab~\n");
  EXPECT_EQ(simulador::LinhaRegistro("\\"), "\\x5c\n");
  EXPECT_EQ(simulador::LinhaRegistro("\x00\x1f\x7f\x80\xff\n\r"s),
            "\\x00\\x1f\\x7f\\x80\\xff\\x0a\\x0d\n");
  EXPECT_EQ(simulador::LinhaRegistro(""), "\n");
}

// A frame split across calls gives no action until its last byte arrives; TemParcial reports the
// held piece.
TEST(Impressora, GuardaOUltimoLeiautePorBancoEResponde) {
  simulador::Impressora p({});
  // Two frames in one piece, a third split across calls.
  auto acoes = p.Recebe(Comando(1, "*38|001A") + Comando(2, "*38|002B"));
  const std::string terceiro = Comando(3, "*38|001C");
  auto mais = p.Recebe(terceiro.substr(0, 4));
  EXPECT_TRUE(mais.empty());
  EXPECT_TRUE(p.TemParcial());
  mais = p.Recebe(terceiro.substr(4));
  acoes.insert(acoes.end(), mais.begin(), mais.end());
  ASSERT_EQ(acoes.size(), 3u);
  for (uint8_t i = 0; i < 3; ++i) {
    const Quadro q = Resposta1(acoes[i]);
    EXPECT_EQ(q.tipo, kAceite);
    EXPECT_EQ(q.seq, i + 1);
  }
  EXPECT_EQ(acoes[2].registro, "*38|001C\n");
  // Memory keys on the three characters after "*38|" and keeps the latest text, so "001C" replaced
  // "001A".
  EXPECT_EQ(p.Memoria(), (std::map<std::string, std::string>{{"001", "001C"}, {"002", "002B"}}));

  const auto consulta = p.Recebe(Comando(4, "?38|001"));
  ASSERT_EQ(consulta.size(), 1u);
  EXPECT_EQ(Resposta1(consulta[0]).dados, "001C");
}

struct CasoRecusa {
  const char *nome;
  std::string entrada;
  std::string motivo;
};

// Each refusal carries the command's sequence, even with a bad check byte, records no line and
// stores nothing.
TEST(Impressora, RecusaOQueNaoEntende) {
  std::string quebrado = Comando(5, "*38|001");
  // Flipping one bit of the check byte is enough to break it.
  quebrado.back() = static_cast<char>(quebrado.back() ^ 1);
  const CasoRecusa casos[] = {
      {"check byte errado", quebrado, "CHK"},
      {"comando desconhecido", Comando(5, "*99|x"), "CMD"},
      {"consulta de banco ausente", Comando(5, "?38|777"), "SEM"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    simulador::Impressora p({});
    const auto acoes = p.Recebe(c.entrada);
    ASSERT_EQ(acoes.size(), 1u);
    EXPECT_TRUE(acoes[0].registro.empty());
    const Quadro q = Resposta1(acoes[0]);
    EXPECT_EQ(q.tipo, kRecusa);
    EXPECT_EQ(q.seq, 5);
    EXPECT_EQ(q.dados, c.motivo);
    EXPECT_TRUE(p.Memoria().empty());
  }
}

// Garbage and an acceptance frame, the host's own kind of answer, yield no action and leave
// nothing held.
TEST(Impressora, IgnoraLixoERespostasDoHospedeiro) {
  simulador::Impressora p({});
  const auto acoes = p.Recebe("lixo\xff"s + Monta(kAceite, 1, "OK") + Comando(2, "*38|003"));
  ASSERT_EQ(acoes.size(), 1u);
  EXPECT_EQ(Resposta1(acoes[0]).seq, 2);
  EXPECT_FALSE(p.TemParcial());
}

// Banks are named "000" onward; snprintf must give three digits, so kMaxBancos is at most 1000.
TEST(Impressora, MemoriaCheiaRecusaBancoNovoMasAceitaOsConhecidos) {
  simulador::Impressora p({});
  std::string todos;
  for (size_t i = 0; i < simulador::kMaxBancos; ++i) {
    char banco[8];
    ASSERT_EQ(std::snprintf(banco, sizeof banco, "%03zu", i), 3);
    todos += Comando(1, "*38|"s + banco);
  }
  EXPECT_EQ(p.Recebe(todos).size(), simulador::kMaxBancos);
  auto novo = p.Recebe(Comando(2, "*38|X00"));
  ASSERT_EQ(novo.size(), 1u);
  EXPECT_EQ(Resposta1(novo[0]).dados, "MEM");
  // "999" counts as a bank already held here, so the loop must have filled it for this to be
  // accepted when memory is full.
  auto conhecido = p.Recebe(Comando(3, "*38|999Z"));
  ASSERT_EQ(conhecido.size(), 1u);
  EXPECT_EQ(Resposta1(conhecido[0]).tipo, kAceite);
  EXPECT_EQ(p.Memoria().size(), simulador::kMaxBancos);
  EXPECT_EQ(p.Memoria().at("999"), "999Z");
}

struct CasoFalha {
  const char *nome;
  simulador::Config config;
  std::string registro;  // expected for the one frame sent
  int resposta;          // -1: none; otherwise the answer's kind byte
  bool quebrada;
};

// Silencio records and does not answer; Recusa refuses and records nothing; Quebra records and
// answers acceptance with a broken check byte; none hangs up.
TEST(Impressora, Falhas) {
  const CasoFalha casos[] = {
      {"silent", {simulador::Falha::Silencio, 0}, "*38|001\n", -1, false},
      {"refuse", {simulador::Falha::Recusa, 0}, "", kRecusa, false},
      {"garble", {simulador::Falha::Quebra, 0}, "*38|001\n", kAceite, true},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    simulador::Impressora p(c.config);
    const auto acoes = p.Recebe(Comando(1, "*38|001"));
    ASSERT_EQ(acoes.size(), 1u);
    EXPECT_EQ(acoes[0].registro, c.registro);
    EXPECT_FALSE(acoes[0].desliga);
    if (c.resposta < 0) {
      EXPECT_TRUE(acoes[0].resposta.empty());
      continue;
    }
    const Analise a = Analisa(acoes[0].resposta);
    EXPECT_EQ(a.estado, c.quebrada ? Estado::Quebrado : Estado::Inteiro);
    EXPECT_EQ(a.quadro.tipo, c.resposta);
  }
}

// SilencioApos takes its count from the third Config field, Desliga from the second.
TEST(Impressora, SilenciaDepoisDeNQuadros) {
  for (unsigned n : {0u, 1u, 3u}) {
    SCOPED_TRACE(n);
    simulador::Impressora p({simulador::Falha::SilencioApos, 0, n});
    std::string quadros;
    for (unsigned i = 0; i < n + 2; ++i)
      quadros += Comando(static_cast<uint8_t>(i), "*38|00" + std::to_string(i));
    const auto acoes = p.Recebe(quadros);
    // Every frame is taken and recorded; only the first N are answered.
    ASSERT_EQ(acoes.size(), n + 2);
    for (unsigned i = 0; i < n + 2; ++i) {
      SCOPED_TRACE(i);
      EXPECT_FALSE(acoes[i].desliga);
      EXPECT_EQ(acoes[i].registro, "*38|00" + std::to_string(i) + "\n");
      if (i < n)
        EXPECT_EQ(Resposta1(acoes[i]).tipo, kAceite);
      else
        EXPECT_TRUE(acoes[i].resposta.empty());
    }
    // Mute for good: a broken frame gets no refusal either, and the line stays up.
    std::string quebrado = Comando(9, "*38|009");
    quebrado.back() = static_cast<char>(quebrado.back() ^ 0xFF);
    const auto depois = p.Recebe(quebrado + Comando(10, "*38|010"));
    ASSERT_EQ(depois.size(), 1u);
    EXPECT_TRUE(depois[0].resposta.empty());
    EXPECT_EQ(depois[0].registro, "*38|010\n");
    // With n of 3, banks "000" to "004" plus "010" make 6, n plus 3; the broken frame's "009" is
    // never stored.
    EXPECT_EQ(p.Memoria().size(), n + 3);
  }
}

// With n of 1, two frames give two actions: one acceptance, then the hang-up, whose frame is
// neither answered nor stored.
TEST(Impressora, DesligaDepoisDeNQuadros) {
  for (unsigned n : {0u, 1u, 3u}) {
    SCOPED_TRACE(n);
    simulador::Impressora p({simulador::Falha::Desliga, n});
    std::string quadros;
    for (unsigned i = 0; i < n + 2; ++i)
      quadros += Comando(static_cast<uint8_t>(i), "*38|00" + std::to_string(i));
    const auto acoes = p.Recebe(quadros);
    // N answered and recorded, then one hang-up, and nothing after it is taken.
    ASSERT_EQ(acoes.size(), n + 1);
    for (unsigned i = 0; i < n; ++i) {
      EXPECT_FALSE(acoes[i].desliga);
      EXPECT_EQ(Resposta1(acoes[i]).tipo, kAceite);
    }
    EXPECT_TRUE(acoes[n].desliga);
    EXPECT_TRUE(acoes[n].resposta.empty());
    // After the hang-up every later frame is dropped without an action.
    EXPECT_TRUE(p.Recebe(Comando(9, "*38|009")).empty());
    EXPECT_EQ(p.Memoria().size(), n);
  }
}

}  // namespace
