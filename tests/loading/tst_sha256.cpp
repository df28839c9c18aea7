// SHA-256: the standard test vectors, any split of the input, and agreement with sha256sum on
// files whose lengths sit on both sides of the padding's block boundaries; and the load log's
// fingerprint of LEIAUTE.TXT, which is "" for a file that a load would not read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "loading/registro.h"
#include "loading/sha256.h"
#include "tests/support/pasta_temporaria.h"
#include "tests/support/sha256sum.h"

namespace {

// `n` bytes running through every value, 0 included.
std::string Bytes(size_t n) {
  std::string r;
  for (size_t i = 0; i < n; ++i) r.push_back(static_cast<char>((i * 7 + 3) & 0xFF));
  return r;
}

struct Vetor {
  const char *nome;
  std::string entrada;
  const char *digest;
};

}  // namespace

// FIPS 180-4's examples and the NIST vectors.
TEST(Sha256, VetoresPadrao) {
  const Vetor vetores[] = {
      {"vazio", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {"um milhão de a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto &v : vetores) {
    SCOPED_TRACE(v.nome);
    EXPECT_EQ(carga::sha256::Hex(v.entrada), v.digest);
  }
}

// The same bytes in two pieces, split anywhere, give the same digest as in one.
TEST(Sha256, QualquerDivisaoDaEntrada) {
  const std::string bytes = Bytes(130);
  const std::string inteiro = carga::sha256::Hex(bytes);
  for (size_t corte = 0; corte <= bytes.size(); ++corte) {
    carga::sha256::Sha256 h;
    h.Acrescenta(std::string_view(bytes).substr(0, corte));
    h.Acrescenta(std::string_view(bytes).substr(corte));
    EXPECT_EQ(carga::sha256::Hex(h.Fim()), inteiro) << corte;
  }
}

// Lengths where the padding takes one block or two, against sha256sum of the same file.
TEST(Sha256, IgualAoSha256sum) {
  teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
  for (size_t n : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 32767}) {
    SCOPED_TRACE(n);
    const std::string bytes = Bytes(n);
    teste::PastaTemporaria::EscreveLeiaute(bytes);
    const std::string esperado = Sha256sum("LEIAUTE.TXT");
    EXPECT_EQ(carga::sha256::Hex(bytes), esperado);
    EXPECT_EQ(carga::registro::Sha256Leiaute(), esperado);
  }
}

// A file that a load does not read has no fingerprint: missing, over 32,767 bytes, a folder or
// a FIFO (refused at once, never waited on).
TEST(Sha256, LeiauteQueUmaCargaNaoLeDaVazio) {
  teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
  EXPECT_EQ(carga::registro::Sha256Leiaute(), "");
  teste::PastaTemporaria::EscreveLeiaute(Bytes(32768));
  EXPECT_EQ(carga::registro::Sha256Leiaute(), "");
  std::filesystem::remove("LEIAUTE.TXT");
  std::filesystem::create_directory("LEIAUTE.TXT");
  EXPECT_EQ(carga::registro::Sha256Leiaute(), "");
  std::filesystem::remove("LEIAUTE.TXT");
  ASSERT_EQ(mkfifo("LEIAUTE.TXT", 0600), 0);
  EXPECT_EQ(carga::registro::Sha256Leiaute(), "");
}
