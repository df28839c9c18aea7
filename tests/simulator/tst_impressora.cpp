// The simulated printer's behaviour, without any line: bytes in, actions out.
#include "simulator/impressora.h"

#include <gtest/gtest.h>

#include <string>

#include "quorvel/protocolo.h"

using namespace quorvel;
using namespace std::string_literals;

namespace {

// Wraps dados in a command frame with sequence seq, so Recebe gets the same bytes a host would
// send.
std::string Comando(uint8_t seq, const std::string &dados) {
  return Monta(kComando, seq, dados);
}

// Records a failure when the action's answer is not one whole frame, but still returns the parsed
// frame so that the caller's checks run and report too.
Quadro Resposta1(const simulador::Acao &a) {
  const Analise r = Analisa(a.resposta);
  EXPECT_EQ(r.estado, Estado::Inteiro);
  return r.quadro;
}

// A record line keeps printable ASCII as it is, writes a backslash and every byte outside that
// range as \x and two lowercase hex digits, and always ends with a newline, so empty input still
// gives one line.
TEST(Impressora, RegistroEscapaForaDoImprimivel) {
  EXPECT_EQ(simulador::LinhaRegistro("*38|001 ab~"), "*38|001 ab~\n");
  EXPECT_EQ(simulador::LinhaRegistro("\\"), "\\x5c\n");
  EXPECT_EQ(simulador::LinhaRegistro("\x00\x1f\x7f\x80\xff\n\r"s),
            "\\x00\\x1f\\x7f\\x80\\xff\\x0a\\x0d\n");
  EXPECT_EQ(simulador::LinhaRegistro(""), "\n");
}

TEST(Impressora, GuardaOUltimoLeiautePorBancoEResponde) {
  simulador::Impressora p({});
  // Two frames in one piece, a third split across calls.
  auto acoes = p.Recebe(Comando(1, "*38|001A") + Comando(2, "*38|002B"));
  const std::string terceiro = Comando(3, "*38|001C");
  // Four bytes cannot complete a frame, so there is no action yet, but the printer keeps them as a
  // partial frame and completes it on the next call.
  auto mais = p.Recebe(terceiro.substr(0, 4));
  EXPECT_TRUE(mais.empty());
  EXPECT_TRUE(p.TemParcial());
  mais = p.Recebe(terceiro.substr(4));
  acoes.insert(acoes.end(), mais.begin(), mais.end());
  ASSERT_EQ(acoes.size(), 3u);
  // Each answer echoes its command's sequence number, 1 to 3 in arrival order.
  for (uint8_t i = 0; i < 3; ++i) {
    const Quadro q = Resposta1(acoes[i]);
    EXPECT_EQ(q.tipo, kAceite);
    EXPECT_EQ(q.seq, i + 1);
  }
  EXPECT_EQ(acoes[2].registro, "*38|001C\n");
  // The key is the three characters after "*38|", and the value is everything after "*38|"; "001C"
  // replaced the earlier "001A" under the same key.
  EXPECT_EQ(p.Memoria(), (std::map<std::string, std::string>{{"001", "001C"}, {"002", "002B"}}));

  // "?38|" and a bank asks for that bank's stored layout, which comes back as the answer's data.
  const auto consulta = p.Recebe(Comando(4, "?38|001"));
  ASSERT_EQ(consulta.size(), 1u);
  EXPECT_EQ(Resposta1(consulta[0]).dados, "001C");
}

struct CasoRecusa {
  const char *nome;
  std::string entrada;
  std::string motivo;
};

TEST(Impressora, RecusaOQueNaoEntende) {
  std::string quebrado = Comando(5, "*38|001");
  // Flipping the low bit of the last byte keeps the frame readable but fails the check, which is
  // refused with CHK.
  quebrado.back() = static_cast<char>(quebrado.back() ^ 1);
  const CasoRecusa casos[] = {
      {"check byte errado", quebrado, "CHK"},
      {"comando desconhecido", Comando(5, "*99|x"), "CMD"},
      {"consulta de banco ausente", Comando(5, "?38|777"), "SEM"},
  };
  // Each case gets a fresh printer. A refusal is a kRecusa frame that echoes seq 5 and carries a
  // three-letter reason, records nothing and leaves memory empty.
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

TEST(Impressora, IgnoraLixoERespostasDoHospedeiro) {
  simulador::Impressora p({});
  // Leading junk and an answer-type frame from the host produce no action. Only the command is
  // answered, and nothing is left partial afterwards.
  const auto acoes = p.Recebe("lixo\xff"s + Monta(kAceite, 1, "OK") + Comando(2, "*38|003"));
  ASSERT_EQ(acoes.size(), 1u);
  EXPECT_EQ(Resposta1(acoes[0]).seq, 2);
  EXPECT_FALSE(p.TemParcial());
}

TEST(Impressora, MemoriaCheiaRecusaBancoNovoMasAceitaOsConhecidos) {
  simulador::Impressora p({});
  std::string todos;
  // Stores banks "000" up to kMaxBancos-1. The snprintf check keeps every name to three digits,
  // and the later "999" being a known bank shows the loop reaches 999.
  for (size_t i = 0; i < simulador::kMaxBancos; ++i) {
    char banco[8];
    ASSERT_EQ(std::snprintf(banco, sizeof banco, "%03zu", i), 3);
    todos += Comando(1, "*38|"s + banco);
  }
  EXPECT_EQ(p.Recebe(todos).size(), simulador::kMaxBancos);
  // With memory full, a new bank is refused with MEM, while a known bank still has its layout
  // replaced without growing the count.
  auto novo = p.Recebe(Comando(2, "*38|X00"));
  ASSERT_EQ(novo.size(), 1u);
  EXPECT_EQ(Resposta1(novo[0]).dados, "MEM");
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

// Each fault is tried on one frame. silent records it but gives no answer. refuse answers kRecusa
// and records nothing. garble records it and sends an acceptance that Analisa marks Quebrado yet
// still types. None of them hangs up.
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

TEST(Impressora, SilenciaDepoisDeNQuadros) {
  // The third config field is the silence count. For n = 3, banks 000 to 004 are sent with seq 0
  // to 4, and only the first three are answered.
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
    // XOR with 0xFF ruins the last byte. After the silence starts, this broken frame yields no
    // action at all, not even a refusal, so only frame 10 produces one.
    quebrado.back() = static_cast<char>(quebrado.back() ^ 0xFF);
    const auto depois = p.Recebe(quebrado + Comando(10, "*38|010"));
    ASSERT_EQ(depois.size(), 1u);
    EXPECT_TRUE(depois[0].resposta.empty());
    EXPECT_EQ(depois[0].registro, "*38|010\n");
    // Memory holds the n+2 banks of the first batch plus "010". The broken "009" is not stored.
    EXPECT_EQ(p.Memoria().size(), n + 3);
  }
}

TEST(Impressora, DesligaDepoisDeNQuadros) {
  for (unsigned n : {0u, 1u, 3u}) {
    SCOPED_TRACE(n);
    // The second config field is the hang-up count. Frame n gives a single action with desliga set
    // and no answer, it is not stored, and any frames after it in the same input yield nothing.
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
    // Once it has hung up, the printer takes no further input.
    EXPECT_TRUE(p.Recebe(Comando(9, "*38|009")).empty());
    EXPECT_EQ(p.Memoria().size(), n);
  }
}

}  // namespace
