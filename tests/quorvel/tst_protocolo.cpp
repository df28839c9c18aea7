// The wire format, without any line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "quorvel/escapa.h"
#include "quorvel/protocolo.h"

using namespace quorvel;
using namespace std::string_literals;

namespace {

// Builds the 256 byte values 0x00 to 0xFF in ascending order, NUL included, so each test covers
// every value a frame or an escape can carry.
std::string TodosOsBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
  return s;
}

// A frame built by hand, so that the tests do not lean on Monta to check Monta.
std::string AMao(uint8_t tipo, uint8_t seq, const std::string &dados, int ajusteCheck = 0) {
  // The header after the start byte is type, sequence, then the data length in two bytes, high
  // byte first; for example, 300 bytes of data give 0x01 then 0x2C.
  std::string corpo{static_cast<char>(tipo), static_cast<char>(seq),
                    static_cast<char>(dados.size() >> 8), static_cast<char>(dados.size() & 0xFF)};
  corpo += dados;
  // The check byte covers header and data but not the leading 0x02. ajusteCheck shifts it so a
  // test can build a frame whose check is off by a known amount.
  return "\x02"s + corpo + static_cast<char>(Verificacao(corpo) + ajusteCheck);
}

// The CRC-8 (polynomial 0x07, no reflection, start 0) worked out bit by bit.
uint8_t Crc8BitABit(const std::string &bytes) {
  uint8_t crc = 0;
  for (const char c : bytes) {
    // Each byte is XORed into the register, which is then shifted left eight times, XORing in 0x07
    // whenever the top bit falls out.
    crc ^= static_cast<uint8_t>(c);
    for (int i = 0; i < 8; ++i)
      crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

TEST(Protocolo, VerificacaoEhCrc8Padrao) {
  EXPECT_EQ(Verificacao("123456789"), 0xF4);  // the CRC-8 (poly 0x07) check value
  // With no bytes the register keeps its start value, 0.
  EXPECT_EQ(Verificacao(""), 0x00);
  // Every byte value alone, after every other one, and all of them in a row.
  const std::string todos = TodosOsBytes();
  // Comparing all 256 single bytes and all 65536 pairs against the bit-by-bit version catches a
  // wrong table entry, which one check value alone could miss.
  for (int a = 0; a < 256; ++a) {
    const std::string um(1, static_cast<char>(a));
    ASSERT_EQ(Verificacao(um), Crc8BitABit(um)) << a;
    for (int b = 0; b < 256; ++b) {
      const std::string dois{static_cast<char>(a), static_cast<char>(b)};
      ASSERT_EQ(Verificacao(dois), Crc8BitABit(dois)) << a << ' ' << b;
    }
  }
  EXPECT_EQ(Verificacao(todos), Crc8BitABit(todos));
}

TEST(Protocolo, QuadroLevaTodoValorDeByte) {
  // A kMaxDados run of 0x02 shows that a start byte inside the data neither ends nor restarts the
  // frame.
  for (const std::string &dados :
       {""s, TodosOsBytes(), std::string(kMaxDados, '\0'), std::string(kMaxDados, '\x02')}) {
    SCOPED_TRACE(dados.size());
    const std::string q = Monta(kComando, 200, dados);
    EXPECT_EQ(q, AMao(kComando, 200, dados));
    // The trailing "resto" checks that Analisa stops at the frame's end and counts only the
    // frame's own bytes as consumed.
    const Analise a = Analisa(q + "resto");
    ASSERT_EQ(a.estado, Estado::Inteiro);
    EXPECT_EQ(a.consumidos, q.size());
    EXPECT_EQ(a.quadro.tipo, kComando);
    EXPECT_EQ(a.quadro.seq, 200);
    EXPECT_EQ(a.quadro.dados, dados);
  }
}

TEST(Protocolo, MontaCortaNoMaiorTamanho) {
  // Ten bytes over kMaxDados are cut, not refused: the frame comes out at kMaxQuadro and parses
  // back with exactly kMaxDados bytes.
  const std::string q = Monta(kComando, 1, std::string(kMaxDados + 10, 'x'));
  EXPECT_EQ(q.size(), kMaxQuadro);
  EXPECT_EQ(Analisa(q).quadro.dados.size(), kMaxDados);
}

TEST(Protocolo, QuadroIncompletoPedeMaisAteOUltimoByte) {
  const std::string q = Monta(kAceite, 7, "OK");
  // Every proper prefix, from empty to one byte short, must give Falta and consume nothing, so the
  // caller can keep buffering and try again.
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

TEST(Protocolo, EntradasMalFormadas) {
  const std::string ok = AMao(kComando, 1, "abc");
  // Garbage is dropped up to the next 0x02 ("xyz" gives 3). An unknown type drops 2 bytes, and an
  // oversized length drops the 5-byte header. A start byte followed by another drops only 1. A
  // check that does not match drops the whole frame as Quebrado.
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
  // Computed below as the input size minus consumidos.
  size_t sobra;  // bytes left unconsumed
};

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
    // Per the cases, frames for another sequence (an older answer, the command's echo) are
    // skipped. Garbage sets lixo without ending the search. A broken sequence-9 frame stops the
    // search with Quebrada and leaves what follows. Partial frames stay unconsumed.
    const Resposta r = ExaminaResposta(c.entrada, 9);
    EXPECT_EQ(r.veredito, c.veredito);
    EXPECT_EQ(r.dados, c.dados);
    EXPECT_EQ(r.lixo, c.lixo);
    EXPECT_EQ(c.entrada.size() - r.consumidos, c.sobra);
  }
}

}  // namespace

// The escaped form of every byte value, written here with printf's own hex rather than the
// table under test; bytes keep their order and nothing stops at a NUL.
TEST(Escapa, CadaByteForaDoImprimivelViraBarraXHH) {
  std::string esperado;
  for (int b = 0; b < 256; ++b) {
    // The backslash is escaped too, so a literal backslash followed by x cannot be read as an
    // escape.
    if (b >= ' ' && b <= '~' && b != '\\') {
      esperado.push_back(static_cast<char>(b));
    } else {
      char hex[8];
      // For 0 to 255 the format always gives four characters: backslash, x and two lowercase hex
      // digits.
      ASSERT_EQ(std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(b)), 4);
      esperado += hex;
    }
  }
  EXPECT_EQ(Escapa(TodosOsBytes()), esperado);
  // The backslash becomes \x5c and 0xE9 becomes \xe9, in lowercase.
  EXPECT_EQ(Escapa("*38|001 A\\B\xE9"), "*38|001 A\\x5cB\\xe9");
  EXPECT_EQ(Escapa(""), "");
}
