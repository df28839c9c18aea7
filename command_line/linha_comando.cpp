#include "command_line/linha_comando.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "command_line/status_saida.h"
#include "command_line/verifica.h"
#include "command_line/visivel.h"
#include "command_line/vista_terminal.h"
#include "loading/leiaute.h"
#include "loading/registro.h"
#include "printer_link/porta.h"
#include "printer_link/texto.h"
#include "sistema.h"

namespace {

using saida::Status;

// The signal that asked the load to stop, 0 while none has (set by the system's handler).
std::atomic<int> sinalRecebido{0};

struct Opcoes {
  bool total = false;
  std::optional<std::string> parcial;
  bool verifica = false;
  std::optional<std::string> porta;
  std::optional<std::string> velocidade;
  std::string pasta;
  bool json = false;
};

// A usage error: its text is the whole message.
struct ErroUso {
  std::string texto;
};

int32_t Escolha(const std::string &valor, std::span<const int32_t> lista, const std::string &opcao,
                const std::string &permitidos) {
  for (int32_t v : lista)
    if (valor == std::to_string(v)) return v;
  throw ErroUso{"valor inválido para " + opcao + ": \"" + valor + "\" (use " + permitidos + ")"};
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

// Parses argv into `o`. Gives the status to end with at once (help, version, usage error), or
// nothing to go on.
std::optional<int> LeOpcoes(int argc, char **argv, Opcoes &o) {
  CLI::App app{"Carrega os leiautes de cheque do LEIAUTE.TXT no ECF, sem janela.",
               "leiaute-cheque"};
  app.allow_extras();  // unknown arguments are worded below, in Portuguese
  app.footer(kRodape);
  app.get_formatter()->label("Usage", "Uso");
  app.get_formatter()->label("OPTIONS", "OPÇÕES");
  app.get_formatter()->label("REQUIRED", "OBRIGATÓRIA");
  app.get_formatter()->column_width(26);
  app.option_defaults()->group("Opções");
  app.set_help_flag("-h,--help", "Mostra esta ajuda e sai");
  app.set_version_flag("--version", std::string("leiaute-cheque ") + LEIAUTE_VERSAO,
                       "Mostra a versão e sai");
  app.add_flag("--total", o.total, "Carga total: envia todas as linhas");
  app.add_option("--parcial", o.parcial,
                 "Carga parcial: envia a primeira linha cujo código é o início de BANCO")
      ->type_name("BANCO");
  app.add_flag("--verifica", o.verifica,
               "Verifica o LEIAUTE.TXT sem abrir porta nem carregar a biblioteca");
  app.add_option("--porta", o.porta, "Porta: Com N, de 1 a 5")->type_name("N");
  app.add_option("--velocidade", o.velocidade, "9600, 19200, 38400, 57600 ou 115200")
      ->type_name("V");
  auto *pasta = app.add_option("-C,--pasta", o.pasta, "Trabalha em PASTA, como se iniciado nela")
                    ->type_name("PASTA");
  app.add_flag("--json", o.json, "Escreve no fim um objeto JSON em vez da mensagem");

  try {
    // "--parcial --total" would take "--total" for the bank and open the port: a bank that
    // begins with "-" is given joined to its option.
    for (int i = 1; i + 1 < argc; ++i)
      if (std::string_view(argv[i]) == "--parcial" && argv[i + 1][0] == '-')
        throw ErroUso{"falta o BANCO de --parcial antes de " + std::string(argv[i + 1]) +
                      " (um banco que começa com \"-\" é dado como --parcial=" + argv[i + 1] + ")"};
    app.parse(argc, argv);
    for (const auto &resto : app.remaining())
      throw ErroUso{(resto.rfind('-', 0) == 0 ? "opção desconhecida: " : "argumento inesperado: ") +
                    resto};
    const int tipos = (o.total ? 1 : 0) + (o.parcial ? 1 : 0) + (o.verifica ? 1 : 0);
    if (tipos != 1) throw ErroUso{"use exatamente uma de --total, --parcial e --verifica"};
    if (o.parcial && o.parcial->empty()) throw ErroUso{"--parcial precisa de um BANCO não vazio"};
    if (pasta->count() > 0 && o.pasta.empty())
      throw ErroUso{"-C precisa de uma PASTA não vazia (sem -C, a pasta atual)"};
    if (o.verifica && (o.porta || o.velocidade))
      throw ErroUso{"--verifica não abre a porta: tire --porta e --velocidade"};
    if (!o.verifica) {
      if (!o.porta) throw ErroUso{"uma carga precisa de --porta"};
      if (!o.velocidade) throw ErroUso{"uma carga precisa de --velocidade"};
      Escolha(*o.porta, ecf::kPortas, "--porta", "1 a 5");
      Escolha(*o.velocidade, ecf::kVelocidades, "--velocidade",
              "9600, 19200, 38400, 57600 ou 115200");
    }
  } catch (const CLI::CallForHelp &) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::CallForVersion &) {
    std::cout << app.version() << '\n';
    return 0;
  } catch (const CLI::ArgumentMismatch &e) {
    // CLI11 names the option before the first ':' of its message.
    const std::string texto = e.what();
    const std::string opcao = texto.substr(0, texto.find(':'));
    std::cerr << "leiaute-cheque: "
              << (texto.find("missing") != std::string::npos ? "falta o valor de " + opcao
                                                             : opcao + " dada mais de uma vez")
              << "\nVeja leiaute-cheque --help\n";
    return Status::Uso;
  } catch (const CLI::ParseError &e) {
    std::cerr << "leiaute-cheque: uso incorreto: " << e.what() << "\nVeja leiaute-cheque --help\n";
    return Status::Uso;
  } catch (const ErroUso &e) {
    std::cerr << "leiaute-cheque: " << e.texto << "\nVeja leiaute-cheque --help\n";
    return Status::Uso;
  }
  return std::nullopt;
}

// The result reached standard output, or the status becomes 1: a caller that asked for it
// (a script reading --json, a pipe) must not take a load for done when it never saw the answer.
int Entregue(int status) {
  std::cout.flush();
  if (std::cout) return status;
  std::cerr << "leiaute-cheque: o resultado não pôde ser escrito na saída padrão\n";
  return Status::Falha;
}

int ExecutaVerifica(bool json) {
  std::vector<Achado> achados;
  try {
    achados = VerificaLeiaute();
  } catch (const std::exception &falha) {
    std::cerr << "leiaute-cheque: " << falha.what() << '\n';
    if (json)
      std::cout << nlohmann::json{{"arquivo", NomeLeiaute},
                                  {"achados", nlohmann::json::array()},
                                  {"mensagem", falha.what()},
                                  {"status", Status::Falha}}
                       .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                << '\n';
    return Entregue(Status::Falha);
  }
  const int status = achados.empty() ? Status::Concluida : Status::NaoConfirmados;
  if (json) {
    nlohmann::json lista = nlohmann::json::array();
    for (const auto &a : achados) lista.push_back({{"linha", a.linha}, {"texto", a.texto}});
    std::cout << nlohmann::json{{"arquivo", NomeLeiaute},
                                {"achados", std::move(lista)},
                                {"status", status}}
                     .dump()
              << '\n';
    return Entregue(status);
  }
  for (const auto &a : achados)
    std::cout << NomeLeiaute << (a.linha > 0 ? ":" + std::to_string(a.linha) : std::string())
              << ": " << Visivel(a.texto) << '\n';
  if (achados.empty()) std::cout << NomeLeiaute << ": nada a apontar\n";
  return Entregue(status);
}

int ExecutaCarga(const Opcoes &o) {
  registro::Pedido pedido;
  pedido.tipo = o.total ? carga::Tipo::Total : carga::Tipo::Parcial;
  pedido.banco = o.parcial ? DeUtf8(*o.parcial) : std::u16string();  // passed unchanged
  pedido.porta = Escolha(*o.porta, ecf::kPortas, "--porta", "");
  pedido.velocidade = Escolha(*o.velocidade, ecf::kVelocidades, "--velocidade", "");

  registro::Resumo resumo{pedido, {}, {}};
  carga::Resultado &r = resumo.resultado;
  sistema::InstalaSinais(sinalRecebido);
  VistaTerminal vista(std::cerr, sistema::SaidaDeErroETerminal());
  bool aberta = false;
  try {
    const int16_t retorno = ecf::AbrePorta(pedido.porta, pedido.velocidade);
    if (retorno != 0) {
      r.status = Status::Falha;
      r.mensagem = "Erro Ao Abrir a Porta: Com " + std::to_string(pedido.porta) + " a " +
                   std::to_string(pedido.velocidade) + " bit/s (ECFOpenSerial devolveu " +
                   std::to_string(retorno) + ")";
    } else {
      aberta = true;
      // A signal stops the run between two commands; the outcome says so.
      resumo =
          registro::CargaRegistrada(vista, pedido, registro::OrigemLinhaComando, &sinalRecebido);
    }
  } catch (const std::exception &falha) {
    r.status = Status::Falha;
    r.mensagem = falha.what();
  }
  vista.TerminaLinha();

  // Closed whatever happened; a close that fails does not change what the load did.
  try {
    ecf::FechaPorta();
  } catch (const std::exception &falha) {
    if (aberta) std::cerr << "leiaute-cheque: aviso: " << falha.what() << '\n';
  }

  const bool resultado = r.status == Status::Concluida || r.status == Status::NaoConfirmados ||
                         r.status == Status::BancoNaoEncontrado;
  if (!resultado) std::cerr << "leiaute-cheque: " << Visivel(r.mensagem) << '\n';
  if (o.json)
    std::cout << registro::ParaJson(resumo).dump(-1, ' ', false,
                                                 nlohmann::json::error_handler_t::replace)
              << '\n';
  else if (resultado)
    std::cout << r.mensagem << '\n';
  return Entregue(r.status);
}

}  // namespace

int ExecutaLinhaComando(int argc, char **argv) {
  sistema::IgnoraPipeFechado();
  Opcoes o;
  if (const auto fim = LeOpcoes(argc, argv, o)) return *fim;
  if (!o.pasta.empty()) {
    if (const std::string motivo = sistema::EntraNaPasta(o.pasta); !motivo.empty()) {
      std::cerr << "leiaute-cheque: não foi possível entrar na pasta " << Visivel(o.pasta) << ": "
                << motivo << '\n';
      return Status::Falha;
    }
  }
  try {
    return o.verifica ? ExecutaVerifica(o.json) : ExecutaCarga(o);
  } catch (const std::exception &falha) {
    std::cerr << "leiaute-cheque: " << falha.what() << '\n';
    return Status::Falha;
  }
}
