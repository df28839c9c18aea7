// The check of LEIAUTE.TXT: what in the file would surprise the operator during a load. Every
// rule lives here, beside the reader, so the command line's check, the load's refusal and the
// window read the file alike.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "loading/leiaute.h"

namespace carga {

// The kinds of finding, each written once with what it is called (in Portuguese for --help and
// the Portuguese manual, in English for the English one and the README) and whether a load
// refuses a file for it. The help's list is made from this table; a test holds the manual
// pages and the README to it.
enum class TipoAchado {
  Tamanho,
  Bom,
  Utf8,
  SoLf,
  Vazio,
  Branca,
  Curta,
  Repetida,
  Longa,
  Controle,
  Nulo,
  Tabulacao,
  LfSolto,
};

struct DescricaoAchado {
  TipoAchado tipo;
  // The finding changes what the printer receives (a layout sent empty, twice, cut short,
  // joined to the next, under a code no one types, or not at all), so a load refuses the file
  // for it. The others only inform: a tab after the code travels as the file holds it, an
  // empty file sends nothing, and a file above 32,767 bytes is a failure of the load itself.
  bool bloqueia;
  const char *nome;   // Portuguese: "linhas em branco"
  const char *name;   // English: "blank lines"
  const char *resto;  // how "e mais N ..." counts those left out; nullptr: one per file
};

inline constexpr DescricaoAchado kAchados[] = {
    {TipoAchado::Tamanho, false, "acima de 32767 bytes", "over 32,767 bytes", nullptr},
    {TipoAchado::Bom, true, "marca BOM do UTF-8", "UTF-8 byte order mark", nullptr},
    {TipoAchado::Utf8, true, "texto salvo em UTF-8", "text saved as UTF-8", nullptr},
    {TipoAchado::SoLf, true, "arquivo só de LF", "line feeds alone", nullptr},
    {TipoAchado::Vazio, false, "arquivo vazio", "empty file", nullptr},
    {TipoAchado::Branca, true, "linhas em branco", "blank lines", "linhas em branco"},
    {TipoAchado::Curta, true, "linhas mais curtas que um código", "lines shorter than a code",
     "linhas com menos de três caracteres"},
    {TipoAchado::Repetida, true, "códigos de banco repetidos", "repeated bank codes",
     "códigos de banco repetidos"},
    {TipoAchado::Longa, true, "linha longa demais para um comando", "too long for one command",
     "linhas longas demais"},
    {TipoAchado::Controle, true, "caractere de controle", "control character",
     "códigos de banco com caractere de controle"},
    {TipoAchado::Nulo, true, "byte nulo", "NUL byte", "linhas com byte nulo"},
    {TipoAchado::Tabulacao, false, "tabulação depois do código", "tab after the code",
     "linhas com tabulação"},
    {TipoAchado::LfSolto, true, "LF dentro de uma linha", "line feeds inside a line",
     "linhas com LF sem CR"},
};

// The table's entry of `tipo`.
const DescricaoAchado &Descricao(TipoAchado tipo);

struct Achado {
  int linha;              // 1-based line number; 0 when it concerns the whole file
  std::string texto;      // UTF-8, Portuguese; may hold the file's control characters raw
  bool bloqueia = false;  // its kind's (kAchados): a load refuses the file for it
  TipoAchado tipo = TipoAchado::Tamanho;
};

// After this many findings of one kind, one more says how many were left out ("e mais N"),
// so the list stays short whatever the file holds.
inline constexpr int kAchadosPorTipo = 20;

// The findings of a file that a load has read, in the order: the file as a whole, then line by
// line, then the counts of those left out.
std::vector<Achado> Verifica(const ArquivoLeiaute &arquivo);

struct Verificacao {
  std::optional<ArquivoLeiaute> arquivo;  // none when it is above 32,767 bytes: not read whole
  std::vector<Achado> achados;
};

// Reads LEIAUTE.TXT of the current folder once, as a load does, and checks it. A file above
// the limit gives the size finding alone and is not read to its end. Throws when the file is
// missing or unreadable, in the load's words.
Verificacao VerificaLeiaute();

// The findings that make a load refuse the file.
std::vector<Achado> Bloqueios(const std::vector<Achado> &achados);

}  // namespace carga
