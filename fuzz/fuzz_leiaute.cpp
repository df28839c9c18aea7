// Any bytes as LEIAUTE.TXT: no crash, no line holds a CR, and every line's text, encoded
// again, equals its bytes in the file less the spaces trimmed from its ends.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/verifica.h"
#include "loading/leiaute.h"
#include "printer_link/texto8.h"

namespace {

std::filesystem::path pasta;

// The lines as the file's rules give them, written plainly over bytes.
std::vector<std::string> LinhasEsperadas(const std::string &b) {
  std::vector<std::string> linhas;
  size_t i = 0;
  while (i < b.size()) {
    size_t fim = b.find('\r', i);
    if (fim == std::string::npos) fim = b.size();
    std::string linha = b.substr(i, fim - i);
    i = fim + 1;
    if (fim < b.size() && i < b.size() && b[i] == '\n') ++i;
    const size_t ini = linha.find_first_not_of(' ');
    linha =
        ini == std::string::npos ? "" : linha.substr(ini, linha.find_last_not_of(' ') - ini + 1);
    linhas.push_back(linha);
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
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t n) {
  const std::string bytes(reinterpret_cast<const char *>(dados), n);
  {
    std::FILE *f = std::fopen(NomeLeiaute, "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, n, f) != n || std::fclose(f) != 0)
      std::abort();
  }

  const std::vector<std::string> esperadas = LinhasEsperadas(bytes);
  LeitorLeiaute leitor;
  size_t i = 0;
  while (auto linha = leitor.ProximaLinha()) {
    Verifica(i < esperadas.size(), "no more lines than the file holds");
    Verifica(linha->Texto.find(u'\r') == std::u16string::npos, "no CR inside a line");
    Verifica(ParaTexto8(linha->Texto) == esperadas[i], "text encodes back to the file's bytes");
    Verifica(linha->Codigo == linha->Texto.substr(0, 3), "code is the first three characters");
    ++i;
  }
  leitor.Fecha();
  Verifica(i == esperadas.size(), "every line of the file is read");
  Verifica(CodigosBanco().size() == esperadas.size(), "one bank code per line");

  try {
    Verifica(n <= INT16_MAX && TamanhoLeiaute() == static_cast<int16_t>(n), "length as stored");
  } catch (const std::overflow_error &) {
    Verifica(n > INT16_MAX, "overflow only above the limit");
  }
  return 0;
}
