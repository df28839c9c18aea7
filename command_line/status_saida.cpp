/*
 * Keeps the program's exit statuses with what each means, as a fixed table of status text and
 * explanation that Explicacoes hands out whole; the status is text, so one row can name several.
 */
#include "command_line/status_saida.h"

namespace linha_comando::saida {

namespace {

// Rows run from status 0 upward, with the signal statuses last; the explanations are worded in
// Portuguese, as the program's other output is.
constexpr Explicacao kExplicacoes[] = {
    {"0",
     "todos os comandos confirmados (\"Alteração Concluída !!!\"); --verifica: nada a apontar"},
    {"1",
     "falha: LEIAUTE.TXT ausente, ilegível ou acima de 32767 bytes; biblioteca ausente; porta "
     "recusada (\"Erro Ao Abrir a Porta\"); o ECF não responde (N comandos seguidos sem "
     "resposta); um comando que não pôde ser escrito; o resultado que não pôde ser escrito na "
     "saída padrão"},
    {"2", "erro de uso"},
    {"3", "alguns comandos não confirmados; --verifica: há achados"},
    {"4", "carga parcial sem linha do banco (\"Banco não encontrado no LEIAUTE.TXT!!!\")"},
    {"5",
     "carga recusada: a verificação do LEIAUTE.TXT achou o que muda o que o ECF recebe; nada foi "
     "enviado (--forca envia assim mesmo)"},
#ifdef _WIN32
    // Ctrl+C and Ctrl+Break reach the program as SIGINT; nothing raises SIGTERM or SIGHUP.
    {"130", "interrompida por Ctrl+C, depois do comando em curso"},
#else
    {"129, 130, 143",
     "interrompida por SIGHUP, SIGINT (Ctrl+C) ou SIGTERM, depois do comando em curso"},
#endif
};

}  // namespace

std::span<const Explicacao> Explicacoes() {
  // The array has static storage, so the span stays valid for the whole run.
  return kExplicacoes;
}

}  // namespace linha_comando::saida
