#include "opcoes.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <span>
#include <string_view>
#include <vector>

#include "command_line/status_saida.h"
#include "printer_link/porta.h"

namespace {

using saida::Status;

// A usage error: its text is the whole message.
struct ErroUso {
  std::string texto;
};

// A value written exactly as one of `lista`'s numbers ("01" is not 1). Otherwise our own words,
// which CLI11 hands back in a ValidationError as "--opcao: words".
CLI::Validator UmDe(std::span<const int32_t> lista, const std::string &permitidos) {
  std::vector<std::string> textos;
  textos.reserve(lista.size());
  for (int32_t v : lista) textos.push_back(std::to_string(v));
  return {[textos, permitidos](const std::string &valor) {
            if (std::find(textos.begin(), textos.end(), valor) != textos.end())
              return std::string();
            return "\"" + valor + "\" (use " + permitidos + ")";
          },
          ""};  // no description: --help says what is allowed in the option's own text
}

// A whole number from `menor` to `maior`, in decimal digits alone.
CLI::Validator NumeroEntre(int32_t menor, int32_t maior, const std::string &permitidos) {
  return {[menor, maior, permitidos](const std::string &valor) {
            const bool digitos = !valor.empty() && valor.size() <= 9 &&
                                 valor.find_first_not_of("0123456789") == std::string::npos;
            if (digitos && std::stol(valor) >= menor && std::stol(valor) <= maior)
              return std::string();
            return "\"" + valor + "\" (use " + permitidos + ")";
          },
          ""};
}

const char *const kRodape =
    "Exatamente uma de --total, --parcial e --verifica. Uma carga precisa de --porta e\n"
    "--velocidade.\n"
    "\n"
    "Estado de saída:\n"
    "  0    todos os comandos confirmados (\"Alteração Concluída !!!\"); --verifica: nada a dizer\n"
    "  1    falha: LEIAUTE.TXT ausente, ilegível ou acima de 32767 bytes, biblioteca ausente,\n"
    "       porta recusada (\"Erro Ao Abrir a Porta\"), ou uma falha no meio da carga (por\n"
    "       exemplo o arquivo cresceu além do limite), depois de alguns comandos enviados;\n"
    "       um comando que não pôde ser escrito (linha longa demais, biblioteca sem\n"
    "       ECFWriteSerial); o resultado que não pôde ser escrito na saída padrão\n"
    "  2    erro de uso\n"
    "  3    alguns comandos não confirmados; --verifica: há achados\n"
    "  4    carga parcial sem linha do banco (\"Banco não encontrado no LEIAUTE.TXT!!!\")\n"
    "  129  interrompida por SIGHUP (a sessão caiu), 130 por SIGINT (Ctrl+C), 143 por\n"
    "       SIGTERM, depois do comando em curso\n"
    "\n"
    "Cada carga que chegou a ler o arquivo acrescenta uma linha JSON a\n"
    "$XDG_STATE_HOME/leiaute-cheque/cargas.jsonl (~/.local/state/leiaute-cheque/).\n"
    "\n"
    "Exemplo: leiaute-cheque --total --porta 1 --velocidade 9600 -C /srv/leiautes";

// The program's options, each parsed into its typed place in `o`. A new option is one more
// line here and, when it brings a rule of its own, one more check in Confere.
struct Definicao {
  CLI::App app{"Carrega os leiautes de cheque do LEIAUTE.TXT no ECF, sem janela.",
               "leiaute-cheque"};
  // What to do: exactly one of them.
  std::vector<const CLI::Option *> tipos;
  // What only a load takes.
  std::vector<const CLI::Option *> daCarga;
  CLI::Option *pasta = nullptr;

  explicit Definicao(Opcoes &o) {
    app.allow_extras();  // unknown arguments are worded in Confere, in Portuguese
    app.footer(kRodape);
    app.get_formatter()->label("Usage", "Uso");
    app.get_formatter()->label("OPTIONS", "OPÇÕES");
    app.get_formatter()->label("REQUIRED", "OBRIGATÓRIA");
    app.get_formatter()->column_width(26);
    app.option_defaults()->group("Opções");
    app.set_help_flag("-h,--help", "Mostra esta ajuda e sai");
    app.set_version_flag("--version", std::string("leiaute-cheque ") + LEIAUTE_VERSAO,
                         "Mostra a versão e sai");
    tipos = {
        app.add_flag("--total", o.total, "Carga total: envia todas as linhas"),
        app.add_option("--parcial", o.parcial,
                       "Carga parcial: envia a primeira linha cujo código é o início de BANCO")
            ->type_name("BANCO"),
        app.add_flag("--verifica", o.verifica,
                     "Verifica o LEIAUTE.TXT sem abrir porta nem carregar a biblioteca"),
    };
    app.add_option("--porta", o.porta, "Porta: Com N, de 1 a 5")
        ->type_name("N")
        ->check(UmDe(ecf::kPortas, "1 a 5"));
    app.add_option("--velocidade", o.velocidade, "9600, 19200, 38400, 57600 ou 115200")
        ->type_name("V")
        ->check(UmDe(ecf::kVelocidades, "9600, 19200, 38400, 57600 ou 115200"));
    pasta = app.add_option("-C,--pasta", o.pasta, "Trabalha em PASTA, como se iniciado nela")
                ->type_name("PASTA");
    app.add_flag("--json", o.json, "Escreve no fim um objeto JSON em vez da mensagem");
    daCarga = {
        app.add_flag("--forca", o.forca,
                     "Envia mesmo o LEIAUTE.TXT que a verificação recusaria (estado 5)"),
        app.add_option("--sem-resposta", o.semResposta,
                       "Para a carga depois de N comandos seguidos sem resposta do ECF "
                       "(padrão 3; 0: nunca para)")
            ->type_name("N")
            ->check(NumeroEntre(0, INT16_MAX, "um número de 0 a 32767; 0: nunca para")),
    };
  }

  static bool Dada(const CLI::Option *opcao) { return opcao->count() > 0; }

  // The rules between options, once CLI11 has parsed and validated each one.
  void Confere(const Opcoes &o) const {
    for (const auto &resto : app.remaining())
      throw ErroUso{(resto.rfind('-', 0) == 0 ? "opção desconhecida: " : "argumento inesperado: ") +
                    resto};
    if (std::count_if(tipos.begin(), tipos.end(), Dada) != 1)
      throw ErroUso{"use exatamente uma de --total, --parcial e --verifica"};
    if (o.parcial && o.parcial->empty()) throw ErroUso{"--parcial precisa de um BANCO não vazio"};
    if (Dada(pasta) && o.pasta.empty())
      throw ErroUso{"-C precisa de uma PASTA não vazia (sem -C, a pasta atual)"};
    if (o.verifica && (o.porta || o.velocidade))
      throw ErroUso{"--verifica não abre a porta: tire --porta e --velocidade"};
    for (const CLI::Option *opcao : daCarga)
      if (o.verifica && Dada(opcao))
        throw ErroUso{opcao->get_name() + " vale só para uma carga (--total ou --parcial)"};
    if (!o.verifica) {
      if (!o.porta) throw ErroUso{"uma carga precisa de --porta"};
      if (!o.velocidade) throw ErroUso{"uma carga precisa de --velocidade"};
    }
  }
};

int ErroDeUso(const std::string &texto) {
  std::cerr << "leiaute-cheque: " << texto << "\nVeja leiaute-cheque --help\n";
  return Status::Uso;
}

}  // namespace

std::optional<int> LeOpcoes(int argc, char **argv, Opcoes &o) {
  Definicao d(o);
  try {
    // "--parcial --total" would take "--total" for the bank and open the port: a bank that
    // begins with "-" is given joined to its option.
    for (int i = 1; i + 1 < argc; ++i)
      if (std::string_view(argv[i]) == "--parcial" && argv[i + 1][0] == '-')
        throw ErroUso{"falta o BANCO de --parcial antes de " + std::string(argv[i + 1]) +
                      " (um banco que começa com \"-\" é dado como --parcial=" + argv[i + 1] + ")"};
    d.app.parse(argc, argv);
    d.Confere(o);
  } catch (const CLI::CallForHelp &) {
    std::cout << d.app.help();
    return Status::Concluida;
  } catch (const CLI::CallForVersion &) {
    std::cout << d.app.version() << '\n';
    return Status::Concluida;
  } catch (const CLI::ValidationError &e) {
    // Only our validators fail this way: "--porta: \"6\" (use 1 a 5)".
    return ErroDeUso(std::string("valor inválido para ") + e.what());
  } catch (const CLI::ArgumentMismatch &e) {
    // CLI11 names the option before the first ':' of its message.
    const std::string texto = e.what();
    const std::string opcao = texto.substr(0, texto.find(':'));
    return ErroDeUso(texto.find("missing") != std::string::npos ? "falta o valor de " + opcao
                                                                : opcao + " dada mais de uma vez");
  } catch (const CLI::ParseError &e) {
    return ErroDeUso(std::string("uso incorreto: ") + e.what());
  } catch (const ErroUso &e) {
    return ErroDeUso(e.texto);
  }
  return std::nullopt;
}
