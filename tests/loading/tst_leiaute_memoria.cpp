// The bank list reads a file of any size in bounded memory: however long a line is, it holds
// only that line's code. Measured by counting the bytes that operator new hands out in this
// test program, so no limit on the process (which sanitizers would defeat) is needed.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "loading/leiaute.h"
#include "printer_link/texto.h"
#include "tests/support/pasta_temporaria.h"

namespace {

std::atomic<size_t> emUso{0};
std::atomic<size_t> pico{0};

void *Aloca(size_t n) {
  void *p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  const size_t agora = emUso += malloc_usable_size(p);
  size_t antes = pico.load();
  while (agora > antes && !pico.compare_exchange_weak(antes, agora)) {
  }
  return p;
}

void Libera(void *p) {
  if (p == nullptr) return;
  emUso -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

void *operator new(size_t n) {
  return Aloca(n);
}
void *operator new[](size_t n) {
  return Aloca(n);
}
void operator delete(void *p) noexcept {
  Libera(p);
}
void operator delete[](void *p) noexcept {
  Libera(p);
}
void operator delete(void *p, size_t) noexcept {
  Libera(p);
}
void operator delete[](void *p, size_t) noexcept {
  Libera(p);
}

namespace {

using carga::CodigosBanco;
using carga::LeitorLeiaute;

// What CodigosBanco may hold beyond its list: a few short strings, whatever the file's size.
constexpr size_t kFolga = size_t{64} * 1024;
constexpr size_t kLinhaLonga = size_t{16} * 1024 * 1024;

struct CasoMemoria {
  const char *nome;
  std::string bytes;
  std::vector<std::u16string> codigos;
};

std::vector<CasoMemoria> Casos() {
  return {
      {"uma linha sem fim de linha", "  001" + std::string(kLinhaLonga, 'x'), {u"001"}},
      {"linha de espacos",
       "002\r\n" + std::string(kLinhaLonga, ' ') + "\r\n003 A",
       {u"002", u"", u"003"}},
      {"codigo e espacos sem fim", "7" + std::string(kLinhaLonga, ' '), {u"7"}},
      {"lf sem cr", std::string(kLinhaLonga / 4, '\n') + "004", {u"\n\n\n"}},
  };
}

TEST(CodigosBancoMemoria, LinhaEnormeNaoFicaNaMemoria) {
  for (const auto &caso : Casos()) {
    SCOPED_TRACE(caso.nome);
    teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
    teste::PastaTemporaria::EscreveLeiaute(caso.bytes);
    const size_t base = emUso.load();
    pico = base;
    const std::vector<std::u16string> codigos = CodigosBanco();
    const size_t usado = pico.load() - base;
    EXPECT_EQ(codigos, caso.codigos);
    EXPECT_LT(usado, kFolga) << "CodigosBanco held " << usado << " bytes for a file of "
                             << caso.bytes.size();
  }
}

// The measure itself works: reading the same long line whole, as a load does, is seen.
TEST(CodigosBancoMemoria, AMedidaVeUmaLinhaInteira) {
  teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
  teste::PastaTemporaria::EscreveLeiaute("001" + std::string(kLinhaLonga, 'x'));
  const size_t base = emUso.load();
  pico = base;
  LeitorLeiaute leitor;
  const auto linha = leitor.ProximaLinha();
  ASSERT_TRUE(linha.has_value());
  EXPECT_GT(pico.load() - base, kLinhaLonga);
}

}  // namespace
