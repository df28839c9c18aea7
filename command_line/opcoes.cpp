#include "opcoes.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/status_saida.h"
#include "command_line/visivel.h"
#include "loading/verificacao.h"
#include "printer_link/porta.h"

namespace linha_comando {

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

// How many loads --historico shows when it is given no number.
constexpr int kHistoricoPadrao = 20;

// --help fits 80 columns: no line reaches the last one.
constexpr size_t kLargura = 79;

// The columns of a UTF-8 text: one per character (the help holds no wide ones).
size_t Colunas(std::string_view texto) {
  return static_cast<size_t>(
      std::count_if(texto.begin(), texto.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// `texto` broken at blanks into lines of at most `largura` columns, each after the first
// starting with `recuo`; a word longer than a line stays whole.
std::string Quebra(std::string_view texto, size_t largura, const std::string &recuo) {
  std::string r;
  size_t linha = 0;
  for (size_t i = 0; i < texto.size();) {
    const size_t fim = std::min(texto.find(' ', i), texto.size());
    const std::string_view palavra = texto.substr(i, fim - i);
    if (linha > 0 && linha + 1 + Colunas(palavra) > largura) {
      r += "\n" + recuo;
      linha = 0;
    } else if (linha > 0) {
      r += ' ';
      ++linha;
    }
    r += palavra;
    linha += Colunas(palavra);
    i = fim + 1;
  }
  return r;
}

std::string Paragrafo(std::string_view texto) {
  return Quebra(texto, kLargura, "") + "\n";
}

// "a, b e c"
std::string Lista(const std::vector<std::string> &itens) {
  std::string r;
  for (size_t i = 0; i < itens.size(); ++i)
    r += (i == 0 ? "" : i + 1 == itens.size() ? " e " : ", ") + itens[i];
  return r;
}

// The option descriptions broken to the help's width, below their own column.
class Formatador : public CLI::Formatter {
 public:
  std::string make_option_desc(const CLI::Option *opcao) const override {
    return Quebra(opcao->get_description(), kLargura - get_column_width(), "");
  }
};

// An entry of a list: its name at two blanks, its text from the eighth column (on a line of
// its own when the name is longer than four).
std::string Entrada(const std::string &nome, std::string_view texto) {
  const std::string recuo(7, ' ');
  std::string r = "  " + nome;
  r += nome.size() <= 4 ? std::string(5 - nome.size(), ' ') : "\n" + recuo;
  return r + Quebra(texto, kLargura - recuo.size(), recuo) + "\n";
}

// The environment, the log and an example: the paths of this system only.
std::string Ambiente() {
  std::string r = "\nAmbiente:\n";
#ifdef _WIN32
  r += Entrada("QUORVEL_DEBUG=1",
               "a biblioteca escreve na saída de erro cada abertura (porta, velocidade, erro do "
               "sistema), cada quadro e cada resposta");
  r += "\n" + Paragrafo(
                  "Cada carga, também a que falhou ao abrir a porta ou ao ler o arquivo, "
                  "acrescenta uma linha JSON a %LOCALAPPDATA%\\leiaute-cheque\\cargas.jsonl; "
                  "--historico mostra as últimas.");
  r += "\nExemplo: leiaute-cheque --total --porta 1 --velocidade 9600 -C C:\\Leiautes";
#else
  r += Entrada("QUORVEL_COM1..QUORVEL_COM5",
               "o dispositivo de cada porta (sem elas, /dev/ttyS0../dev/ttyS4)");
  r += Entrada("QUORVEL_DEBUG=1",
               "a biblioteca escreve na saída de erro cada abertura (dispositivo, velocidade, "
               "erro do sistema), cada quadro e cada resposta");
  r += "\n" + Paragrafo(
                  "Cada carga, também a que falhou ao abrir a porta ou ao ler o arquivo, "
                  "acrescenta uma linha JSON a $XDG_STATE_HOME/leiaute-cheque/cargas.jsonl "
                  "(~/.local/state/leiaute-cheque/) e uma entrada ao diário do sistema, que "
                  "grava quem a fez: journalctl -t leiaute-cheque (as de todos para root e os "
                  "grupos adm e systemd-journal). --historico mostra as últimas, com o usuário "
                  "de cada uma.");
  r += "\nExemplo: leiaute-cheque --total --porta 1 --velocidade 9600 -C /srv/leiautes";
#endif
  return r;
}

// What the help says after the options: the rules between them, the exit statuses, the
// environment and the log, from the tables that hold them (kAchados, saida::Explicacoes()).
std::string Rodape(const std::vector<std::string> &tipos, const std::vector<std::string> &daCarga) {
  std::vector<std::string> bloqueiam;
  for (const auto &a : carga::kAchados)
    if (a.bloqueia) bloqueiam.emplace_back(a.nome);
  std::string r = Paragrafo(
      "Exatamente uma de " + Lista(tipos) +
      ". Uma carga e --sonda precisam de --porta e --velocidade; " + Lista(daCarga) +
      " valem só para uma carga. --sonda só abre e fecha a porta pela biblioteca, nada envia: um "
      "ECF desligado ou mudo só aparece numa carga. Antes de enviar, a carga verifica o "
      "LEIAUTE.TXT como --verifica e o recusa (estado 5) quando ele tem o que muda o que o ECF "
      "recebe: " +
      Lista(bloqueiam) + ". --forca lista na saída de erro o que passa por cima.");
  r += "\n" + Paragrafo(
                  "Sem argumentos, o programa abre a janela \"Alteração dos Leiautes de Cheque\" "
                  "(uma versão construída sem a janela diz isso e sai com o estado 2).");
  r += "\nEstado de saída:\n";
  for (const auto &e : saida::Explicacoes()) r += Entrada(e.estados, e.texto);
  return r + Ambiente();
}

// The edit distance of two names, a swap of two neighbours counting as one edit.
size_t Distancia(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

std::string Minusculas(std::string texto) {
  for (char &c : texto)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return texto;
}

// The option that `digitada` most likely meant: the one nearest by edits, case aside, within
// one edit for a name of up to four letters and two for a longer one (a name of one or two
// letters only by its case). "" when none is that near, or two are equally near.
std::string Sugestao(const CLI::App &app, const std::string &digitada) {
  const std::string nome = Minusculas(digitada.substr(0, digitada.find('=')));
  const size_t letras = nome.size() - std::min(nome.find_first_not_of('-'), nome.size());
  const size_t limite = letras <= 2 ? 0 : letras <= 4 ? 1 : 2;
  std::string melhor;
  size_t menor = limite + 1;
  bool empate = false;
  for (const CLI::Option *opcao : app.get_options()) {
    std::vector<std::string> nomes;
    for (const auto &l : opcao->get_lnames()) nomes.push_back("--" + l);
    for (const auto &c : opcao->get_snames()) nomes.push_back("-" + c);
    for (const auto &candidato : nomes) {
      const size_t d = Distancia(nome, Minusculas(candidato));
      if (d < menor) {
        menor = d;
        melhor = candidato;
        empate = false;
      } else if (d == menor && candidato != melhor) {
        empate = true;
      }
    }
  }
  return empate ? std::string() : melhor;
}

// The program's options, each parsed into its typed place in `o`. A new option is one more
// line here and, when it brings a rule of its own, one more check in Confere.
struct Definicao {
  CLI::App app{"Carrega os leiautes de cheque do LEIAUTE.TXT no ECF, sem janela.",
               "leiaute-cheque"};
  // What to do: exactly one of them.
  std::vector<const CLI::Option *> tipos;
  CLI::Option *historico = nullptr;
  // What only a load takes.
  std::vector<const CLI::Option *> daCarga;
  CLI::Option *pasta = nullptr;

  explicit Definicao(Opcoes &o) {
    app.allow_extras();  // unknown arguments are worded in Confere, in Portuguese
    app.formatter(std::make_shared<Formatador>());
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
                       "Carga parcial: envia a primeira linha cujo código é o início de BANCO; "
                       "vários bancos (--parcial 001,003 ou --parcial dada mais vezes) vão numa "
                       "só carga, na ordem do arquivo, e nada é enviado se um deles não tem linha")
            ->type_name("BANCO")
            ->expected(1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll),
        app.add_flag("--verifica", o.verifica,
                     "Verifica o LEIAUTE.TXT sem abrir porta nem carregar a biblioteca"),
        app.add_flag("--codigos", o.codigos,
                     "Lista o código de banco de cada linha, um por linha, como a carga os lê"),
        historico = app.add_option("--historico", o.historico,
                                   "Mostra as últimas N cargas do registro (20 sem N), na ordem "
                                   "em que começaram; com --json, as linhas JSON do registro. "
                                   "Não aceita -C")
                        ->expected(0, 1)
                        ->type_name("[N]")
                        ->check(NumeroEntre(1, 9999999, "um número de 1 a 9999999")),
        app.add_flag("--sonda", o.sonda,
                     "Só abre e fecha a porta pela biblioteca, com os estados e mensagens da "
                     "abertura de uma carga; nada é enviado"),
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
                       "Para a carga após N comandos seguidos sem resposta (padrão 3; 0: nunca)")
            ->type_name("N")
            ->check(NumeroEntre(0, INT16_MAX, "um número de 0 a 32767; 0: nunca para")),
        app.add_option("--rotulo", o.rotulo,
                       "Identifica a execução (a de uma implantação, por exemplo) na linha do "
                       "registro e no --json")
            ->type_name("TEXTO"),
        app.add_option("--espera-leitura", o.esperaLeitura,
                       "Espera até MS ms por cada leitura da resposta de um comando (a biblioteca "
                       "lê até 11 vezes; padrão 250), para um ECF lento; vai à biblioteca em "
                       "QUORVEL_ESPERA_MS")
            ->type_name("MS")
            ->check(NumeroEntre(1, 60000, "um número de 1 a 60000")),
    };
    app.footer(Rodape(Nomes(tipos), Nomes(daCarga)));
  }

  static bool Dada(const CLI::Option *opcao) { return opcao->count() > 0; }

  static std::vector<std::string> Nomes(const std::vector<const CLI::Option *> &opcoes) {
    std::vector<std::string> nomes;
    nomes.reserve(opcoes.size());
    for (const auto *opcao : opcoes) nomes.push_back(opcao->get_name());
    return nomes;
  }

  // The rules between options, once CLI11 has parsed and validated each one.
  void Confere(const Opcoes &o) const {
    for (const auto &resto : app.remaining()) {
      if (resto.rfind('-', 0) != 0) throw ErroUso{"argumento inesperado: " + resto};
      const std::string sugestao = Sugestao(app, resto);
      throw ErroUso{"opção desconhecida: " + resto +
                    (sugestao.empty() ? "" : "; você quis dizer " + sugestao + "?")};
    }
    if (std::count_if(tipos.begin(), tipos.end(), Dada) != 1)
      throw ErroUso{"use exatamente uma de " + Lista(Nomes(tipos))};
    for (const auto &lista : o.parcial) {
      if (lista.empty()) throw ErroUso{"--parcial precisa de um BANCO não vazio"};
      if (lista.front() == ',' || lista.back() == ',' || lista.find(",,") != std::string::npos)
        throw ErroUso{"--parcial com um banco vazio na lista (use 001,003)"};
    }
    if (Dada(pasta) && o.pasta.empty())
      throw ErroUso{"-C precisa de uma PASTA não vazia (sem -C, a pasta atual)"};
    if (o.verifica && (o.porta || o.velocidade))
      throw ErroUso{"--verifica não abre a porta: tire --porta e --velocidade"};
    if (o.codigos && (o.porta || o.velocidade))
      throw ErroUso{"--codigos não abre a porta: tire --porta e --velocidade"};
    if (o.codigos && o.json) throw ErroUso{"--codigos não tem --json: use --verifica --json"};
    if (Dada(historico) && (o.porta || o.velocidade))
      throw ErroUso{"--historico só lê o registro: tire --porta e --velocidade"};
    // The history is the machine's or the user's, never a folder's: -C would suggest otherwise.
    if (Dada(historico) && Dada(pasta))
      throw ErroUso{"--historico lê o registro de cargas, que não depende da pasta: tire -C"};
    for (const CLI::Option *opcao : daCarga)
      if ((o.verifica || o.codigos || o.sonda || Dada(historico)) && Dada(opcao))
        throw ErroUso{opcao->get_name() + " vale só para uma carga (--total ou --parcial)"};
    if (!o.verifica && !o.codigos && !Dada(historico)) {
      const std::string quem = o.sonda ? "--sonda" : "uma carga";
      if (!o.porta) throw ErroUso{quem + " precisa de --porta"};
      if (!o.velocidade) throw ErroUso{quem + " precisa de --velocidade"};
    }
  }
};

// The offending option or value is shown through the same escaping as every other message:
// an argument holding ESC or BEL never reaches the terminal raw.
int ErroDeUso(const std::string &texto) {
  std::cerr << "leiaute-cheque: " << Visivel(texto) << "\nVeja leiaute-cheque --help\n";
  return Status::Uso;
}

}  // namespace

std::optional<int> LeOpcoes(int argc, char **argv, Opcoes &o) {
  Definicao d(o);
  try {
    // "--parcial --total" would take "--total" for the bank and open the port: a bank that
    // begins with "-" is given joined to its option.
    // "--historico=" would be taken as --historico without N.
    for (int i = 1; i < argc; ++i)
      if (std::string_view(argv[i]) == "--historico=")
        throw ErroUso{"--historico= sem N: dê um número (--historico=5) ou só --historico"};
    for (int i = 1; i + 1 < argc; ++i)
      if (std::string_view(argv[i]) == "--parcial" && argv[i + 1][0] == '-')
        throw ErroUso{"falta o BANCO de --parcial antes de " + std::string(argv[i + 1]) +
                      " (um banco que começa com \"-\" é dado como --parcial=" + argv[i + 1] + ")"};
    d.app.parse(argc, argv);
    d.Confere(o);
    if (Definicao::Dada(d.historico) && !o.historico) o.historico = kHistoricoPadrao;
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

}  // namespace linha_comando
