// Layout files whose bytes would make the printer file a layout under a code no one types, or
// receive what the operator did not mean: a UTF-8 BOM, control characters in the code, NUL
// bytes, UTF-8 text. One table for the check, the load and the window's reader.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace teste {

struct ArquivoComAchado {
  const char *nome;
  std::string bytes;
  // The start of the text of each finding, in order; every one of them refuses a load.
  std::vector<std::string> achados;
  // The Codigo of each line as the reader gives it (8-bit bytes): the window's bank list.
  std::vector<std::string> codigos;
  // The lines as a forced load sends them, "*38|" and the line's bytes.
  std::vector<std::string> quadros;
};

// Test names alone in the output, not the bytes of the case.
inline void PrintTo(const ArquivoComAchado &c, std::ostream *os) {
  *os << c.nome;
}

inline const std::vector<ArquivoComAchado> &ArquivosComAchados() {
  static const std::vector<ArquivoComAchado> tabela = {
      {"bom",
       "\xEF\xBB\xBF"
       "001 A\r\n002 B\r\n",
       {"começa com a marca BOM do UTF-8"},
       {"001", "002"},
       {"*38|001 A", "*38|002 B"}},
      // The BOM no longer hides the first code, so the repeat is found.
      {"bom_esconde_repetido",
       "\xEF\xBB\xBF"
       "001 A\r\n002 B\r\n001 C\r\n",
       {"começa com a marca BOM do UTF-8", "código de banco \"001\" repetido"},
       {"001", "002", "001"},
       {"*38|001 A", "*38|002 B", "*38|001 C"}},
      {"tab_antes_do_codigo",
       "\t001 A\r\n002 B\r\n",
       {"caractere de controle (uma tabulação, por exemplo) antes do código"},
       {"\t00", "002"},
       {"*38|\t001 A", "*38|002 B"}},
      {"controle_no_codigo",
       "0\x1b"
       "1 A\r\n",
       {"caractere de controle"},
       {"0\x1b"
        "1"},
       {"*38|0\x1b"
        "1 A"}},
      {"nul_no_leiaute",
       std::string("001 A\0B\r\n", 9),
       {"byte nulo (0) na linha"},
       {"001"},
       {std::string("*38|001 A\0B", 11)}},
      {"nul_no_codigo",
       std::string("0\0"
                   "01 A\r\n",
                   8),
       {"byte nulo (0) na linha"},
       {std::string("0\0"
                    "0",
                    3)},
       {std::string("*38|0\0"
                    "01 A",
                    10)}},
      {"utf8",
       "001 S\xC3\xA3o Paulo\r\n",
       {"está em UTF-8, com letras acentuadas de dois bytes: o ECF recebe 2 bytes por letra "
        "acentuada; salve o arquivo como ANSI/Windows-1252"},
       {"001"},
       {"*38|001 S\xC3\xA3o Paulo"}},
      {"bom_e_utf8",
       "\xEF\xBB\xBF"
       "001 S\xC3\xA3o\r\n",
       {"começa com a marca BOM do UTF-8", "está em UTF-8"},
       {"001"},
       {"*38|001 S\xC3\xA3o"}},
      // 8-bit text, as the printer takes it: nothing to say.
      {"windows_1252", "001 S\xE3o\r\n", {}, {"001"}, {"*38|001 S\xE3o"}},
  };
  return tabela;
}

}  // namespace teste
