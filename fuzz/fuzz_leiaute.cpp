// Any bytes as LEIAUTE.TXT: no crash, no line holds a CR, and every line's bytes, and its text
// encoded again, equal its bytes in the file less the spaces trimmed from its ends. A load run's
// reader hands out only lines that end within the first 32,767 bytes, and fails with an
// overflow exactly when the file is longer. The number of inputs that took the overflow path
// is printed at the end, so that a run shows that it got there.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "loading/leiaute.h"
#include "loading/verificacao.h"
#include "printer_link/texto.h"
#include "verifica.h"

using carga::ArquivoLeiaute;
using carga::CodigosBanco;
using carga::kNomeLeiaute;
using carga::LeitorLeiaute;
using carga::TamanhoLeiaute;
using ecf::ParaTexto8;

namespace {

std::filesystem::path pasta;
unsigned long estouros = 0;  // inputs that took the overflow path

struct LinhaEsperada {
  std::string texto;
  size_t lidos;  // bytes a reader takes to give the line: the one after a CR is looked at too
};

// The lines as the file's rules give them, written plainly over bytes.
std::vector<LinhaEsperada> LinhasEsperadas(const std::string &b) {
  std::vector<LinhaEsperada> linhas;
  // A leading UTF-8 BOM is no part of the first line.
  size_t i = b.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (i < b.size()) {
    size_t fim = b.find('\r', i);
    if (fim == std::string::npos) fim = b.size();
    std::string linha = b.substr(i, fim - i);
    i = fim + 1;
    if (fim < b.size() && i < b.size() && b[i] == '\n') ++i;
    const size_t ini = linha.find_first_not_of(' ');
    linha =
        ini == std::string::npos ? "" : linha.substr(ini, linha.find_last_not_of(' ') - ini + 1);
    linhas.push_back({linha, std::min(fim + 2, b.size())});
  }
  return linhas;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  char modelo[] = "/tmp/fuzz-leiaute-XXXXXX";
  if (mkdtemp(modelo) == nullptr) std::abort();
  pasta = modelo;
  std::filesystem::current_path(pasta);
  std::atexit([] {
    std::error_code e;
    std::filesystem::remove_all(pasta, e);
    (void)std::fprintf(stderr, "fuzz_leiaute: %lu inputs took the overflow path\n", estouros);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t n) {
  const std::string bytes(reinterpret_cast<const char *>(dados), n);
  {
    std::FILE *f = std::fopen(kNomeLeiaute, "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, n, f) != n || std::fclose(f) != 0)
      std::abort();
  }

  const std::vector<LinhaEsperada> esperadas = LinhasEsperadas(bytes);
  LeitorLeiaute leitor;
  size_t i = 0;
  while (auto linha = leitor.ProximaLinha()) {
    Verifica(i < esperadas.size(), "no more lines than the file holds");
    Verifica(linha->Texto.find(u'\r') == std::u16string::npos, "no CR inside a line");
    Verifica(linha->bytes == esperadas[i].texto, "a line's bytes are the file's, trimmed");
    Verifica(ParaTexto8(linha->Texto) == esperadas[i].texto,
             "text encodes back to the file's bytes");
    Verifica(linha->Codigo == linha->Texto.substr(0, 3), "code is the first three characters");
    ++i;
  }
  leitor.Fecha();
  Verifica(i == esperadas.size(), "every line of the file is read");
  Verifica(CodigosBanco().size() == esperadas.size(), "one bank code per line");

  // The load run's reader: the same lines while they end within the limit, then the overflow.
  LeitorLeiaute carga(LeitorLeiaute::Uso::Carga);
  size_t dadas = 0;
  bool estourou = false;
  try {
    while (auto linha = carga.ProximaLinha()) {
      Verifica(dadas < esperadas.size() && esperadas[dadas].lidos <= INT16_MAX,
               "a load hands out only lines that end within the limit");
      Verifica(linha->bytes == esperadas[dadas].texto, "a load's line as stored");
      ++dadas;
    }
  } catch (const std::overflow_error &) {
    estourou = true;
  }
  carga.Fecha();
  Verifica(estourou == (n > INT16_MAX), "a load overflows exactly when the file is too long");
  Verifica(estourou || dadas == esperadas.size(), "a load within the limit reads every line");
  Verifica(!estourou || dadas == esperadas.size() || esperadas[dadas].lidos > INT16_MAX,
           "a load stops only at the line that passes the limit");

  // The load's one reading in memory gives the same lines, and its check never fails.
  if (n <= INT16_MAX) {
    const ArquivoLeiaute arquivo(bytes);
    Verifica(arquivo.Linhas().size() == esperadas.size(), "one reading, the same lines");
    for (size_t k = 0; k < esperadas.size(); ++k)
      Verifica(arquivo.Linhas()[k].bytes == esperadas[k].texto, "one reading, each line");
    (void)carga::Verifica(arquivo);
  }

  if (n > INT16_MAX) {
    ++estouros;
    try {
      (void)TamanhoLeiaute();
      Verifica(false, "overflow above the limit");
    } catch (const std::overflow_error &) {
    }
  } else {
    Verifica(TamanhoLeiaute() == static_cast<int16_t>(n), "length as stored");
  }
  return 0;
}
