// Control characters never reach the terminal raw.
#include <gtest/gtest.h>

#include "command_line/visivel.h"

using linha_comando::Visivel;

namespace {

struct Caso {
  const char *nome;
  std::string entrada;
  std::string saida;
};

const Caso kCasos[] = {
    {"texto_comum", "001 BANCO", "001 BANCO"},
    {"acentos_passam", "Alteração do Banco: 237", "Alteração do Banco: 237"},
    {"reinicio_do_terminal",
     "\x1b"
     "c001",
     "\\x1bc001"},
    {"sequencia_csi", "\x1b[2J", "\\x1b[2J"},
    {"campainha_e_nulo",
     std::string("0\a1\0"
                 "2",
                 5),
     "0\\x071\\x002"},
    {"tab_e_quebras", "a\tb\nc\rd", "a\\x09b\\x0ac\\x0dd"},
    {"del", "a\x7f", "a\\x7f"},
    {"csi_de_8_bits",
     "a\xc2\x9b"
     "2J",
     "a\\u009b2J"},
    {"c1_nos_limites", "\xc2\x80\xc2\x9f\xc2\xa0", "\\u0080\\u009f\xc2\xa0"},
    // Bytes that are not UTF-8 reach no terminal raw: a lone lead byte, a sequence cut short, an
    // 8-bit letter from a device name, an overlong form.
    {"c2_no_fim", "a\xc2", "a\\xc2"},
    {"latin1", "caf\xe9", "caf\\xe9"},
    {"longo_demais", "\xe0\x80\x80", "\\xe0\\x80\\x80"},
    // Format characters: a right-to-left override would show "/dev/ttyS0" reversed.
    {"bidi_invertido", "a\u202e0Sytt/ved/", "a\\u202e0Sytt/ved/"},
    {"separadores_de_linha", "a\u2028b\u2029c", "a\\u2028b\\u2029c"},
    {"isolamentos_bidi", "\u2066x\u2069", "\\u2066x\\u2069"},
    {"largura_zero_e_bom", "a\u200bb\ufeffc", "a\\u200bb\\ufeffc"},
    {"marca_arabe", "\u061c", "\\u061c"},
    {"etiqueta_fora_do_plano_basico", "x\U000E0041", "x\\U000e0041"},
    {"vizinhos_que_passam", "\u2010\u2070\u0627", "\u2010\u2070\u0627"},
    {"utf8_invalido_nao_decodificado", "\xe2\x80", "\\xe2\\x80"},
};

class Visiveis : public ::testing::TestWithParam<Caso> {};

TEST_P(Visiveis, EscapaSoOsControles) {
  EXPECT_EQ(Visivel(GetParam().entrada), GetParam().saida);
}

INSTANTIATE_TEST_SUITE_P(Tabela, Visiveis, ::testing::ValuesIn(kCasos),
                         [](const auto &caso) { return std::string(caso.param.nome); });

}  // namespace
