// Any bytes as what --historico reads: the first byte picks a log line (0-127) or the fields of
// a journal entry as the journal hands them over ("NAME=value" lines, 128-255); the second byte is
// the terminal's width the table must fit (0: none). No crash; the table has its heading and one
// row per load's line, and every row fits the width asked for, down to the narrowest the table
// gets.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "command_line/historico.h"
#include "loading/diario.h"
#include "verifica.h"

namespace {

// The narrowest a table gets, every column that can go gone: the date, the load, sent, status
// and the message's floor, with their gaps.
constexpr size_t kMaisEstreita = 26 + 2 + 16 + 2 + 15 + 2 + 6 + 2 + 12;

size_t Colunas(std::string_view linha) {
  size_t n = 0;
  for (const char c : linha) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
  if (tamanho < 2) return 0;
  const bool doDiario = dados[0] >= 128;
  const size_t largura = dados[1] < 40 ? 0 : dados[1];
  const std::string resto(reinterpret_cast<const char *>(dados) + 2, tamanho - 2);
  std::string linha = resto;
  if (doDiario) {
    std::map<std::string, std::string> campos;
    std::istringstream entrada(resto);
    for (std::string campo; std::getline(entrada, campo);) {
      const size_t igual = campo.find('=');
      if (igual != std::string::npos) campos[campo.substr(0, igual)] = campo.substr(igual + 1);
    }
    const auto e = carga::diario::DeCampos(campos);
    if (!e) return 0;
    Verifica(campos.at("LEIAUTE_LINHA") == e->linha, "the entry's line is its LEIAUTE_LINHA");
    linha = e->linha;
  }
  size_t ruins = 0;
  const std::string tabela = linha_comando::TabelaHistorico({linha}, ruins, largura);
  std::istringstream linhas(tabela);
  size_t n = 0;
  for (std::string l; std::getline(linhas, l); ++n)
    // A row fits, unless the message's floor of 12 columns after the date alone does not.
    Verifica(largura == 0 || Colunas(l) <= std::max<size_t>(largura, kMaisEstreita),
             "a row fits the width asked for");
  Verifica(n == 1 + (ruins == 0 ? 1 : 0), "a heading and a row for a load's line, else none");
  Verifica(!doDiario || ruins == 0, "an entry taken is a load's");
  return 0;
}
