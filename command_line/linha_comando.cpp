#include "command_line/linha_comando.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "command_line/verifica.h"
#include "command_line/visivel.h"
#include "command_line/vista_terminal.h"
#include "loading/leiaute.h"
#include "loading/registro.h"
#include "printer_link/porta.h"
#include "printer_link/texto.h"

namespace {

using registro::Status;

// The signal that asked the load to stop, 0 while none has.
std::atomic<int> sinalRecebido{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void AoSinal(int sinal) {
  sinalRecebido.store(sinal);
}

#ifdef _WIN32
// Ctrl+C and Ctrl+Break in the console reach the C runtime as SIGINT (on a thread of their own,
// where the handler only sets the flag); SIGTERM is never raised from outside on Windows. The
// runtime resets a handler to the default once it ran, so it installs itself again.
extern "C" void AoSinalWin(int sinal) {
  std::signal(sinal, AoSinalWin);
  AoSinal(sinal);
}

void InstalaSinais() {
  std::signal(SIGINT, AoSinalWin);
  std::signal(SIGTERM, AoSinalWin);
}

// Windows has no SIGPIPE: a write to a closed pipe fails and is reported as such.
void IgnoraPipeFechado() {}

bool SaidaDeErroETerminal() {
  return _isatty(_fileno(stderr)) != 0;
}
#else
// No SA_RESTART: every wait below either retries on EINTR up to its own deadline (the library's
// poll) or is on a regular file, which a signal does not interrupt. SIGHUP is an SSH session or
// a terminal going away: the load stops as on Ctrl+C, with its log line.
void InstalaSinais() {
  struct sigaction acao {};
  acao.sa_handler = AoSinal;
  sigemptyset(&acao.sa_mask);
  sigaction(SIGINT, &acao, nullptr);
  sigaction(SIGTERM, &acao, nullptr);
  sigaction(SIGHUP, &acao, nullptr);
}

// A reader that went away (`| head`) must not end a load halfway: a write to a closed pipe
// fails with EPIPE instead, the progress that cannot be written is dropped, and a result that
// cannot be delivered makes the status 1.
void IgnoraPipeFechado() {
  std::signal(SIGPIPE, SIG_IGN);
}

bool SaidaDeErroETerminal() {
  return isatty(STDERR_FILENO) == 1;
}
#endif

constexpr int kPortas[] = {1, 2, 3, 4, 5};
constexpr int kVelocidades[] = {9600, 19200, 38400, 57600, 115200};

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

template <size_t N>
int32_t Escolha(const std::string &valor, const int (&lista)[N], const std::string &opcao,
                const std::string &permitidos) {
  for (int v : lista)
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
    "       exemplo o arquivo cresceu além do limite), depois de alguns comandos enviados\n"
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
      Escolha(*o.porta, kPortas, "--porta", "1 a 5");
      Escolha(*o.velocidade, kVelocidades, "--velocidade", "9600, 19200, 38400, 57600 ou 115200");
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
  pedido.tipo = o.total ? u"Total" : u"Parcial";
  pedido.banco = o.parcial ? DeUtf8(*o.parcial) : std::u16string();  // passed unchanged
  pedido.porta = Escolha(*o.porta, kPortas, "--porta", "");
  pedido.velocidade = Escolha(*o.velocidade, kVelocidades, "--velocidade", "");

  registro::Resumo resumo;
  resumo.pedido = pedido;
  InstalaSinais();
  VistaTerminal vista(std::cerr, SaidaDeErroETerminal(), sinalRecebido);
  bool aberta = false;
  try {
    const int16_t retorno = ecf::AbrePorta(pedido.porta, pedido.velocidade);
    if (retorno != 0) {
      resumo.status = Status::Falha;
      resumo.mensagem = "Erro Ao Abrir a Porta: Com " + std::to_string(pedido.porta) + " a " +
                        std::to_string(pedido.velocidade) + " bit/s (ECFOpenSerial devolveu " +
                        std::to_string(retorno) + ")";
    } else {
      aberta = true;
      registro::CargaRegistrada(vista, pedido, registro::OrigemLinhaComando, resumo);
    }
  } catch (const vista::Interrupcao &) {
    // CargaRegistrada has worded it and set the status.
  } catch (const std::exception &falha) {
    resumo.status = Status::Falha;
    resumo.mensagem = falha.what();
  }
  vista.TerminaLinha();

  // Closed whatever happened; a close that fails does not change what the load did.
  try {
    ecf::FechaPorta();
  } catch (const std::exception &falha) {
    if (aberta) std::cerr << "leiaute-cheque: aviso: " << falha.what() << '\n';
  }

  const bool resultado = resumo.status == Status::Concluida ||
                         resumo.status == Status::NaoConfirmados ||
                         resumo.status == Status::BancoNaoEncontrado;
  if (!resultado) std::cerr << "leiaute-cheque: " << Visivel(resumo.mensagem) << '\n';
  if (o.json)
    std::cout << registro::ParaJson(resumo).dump(-1, ' ', false,
                                                 nlohmann::json::error_handler_t::replace)
              << '\n';
  else if (resultado)
    std::cout << resumo.mensagem << '\n';
  return Entregue(resumo.status);
}

}  // namespace

int ExecutaLinhaComando(int argc, char **argv) {
  IgnoraPipeFechado();
  Opcoes o;
  if (const auto fim = LeOpcoes(argc, argv, o)) return *fim;
#ifdef _WIN32
  // The arguments reach the command line in UTF-8 (taken from the system's wide ones): the
  // folder is entered by its wide name, whatever the code page.
  if (std::error_code erro; !o.pasta.empty()) {
    std::filesystem::current_path(
        std::filesystem::path(std::u8string(o.pasta.begin(), o.pasta.end())), erro);
    if (erro) {
      std::cerr << "leiaute-cheque: não foi possível entrar na pasta " << Visivel(o.pasta) << ": "
                << erro.message() << '\n';
      return Status::Falha;
    }
  }
#else
  if (!o.pasta.empty() && chdir(o.pasta.c_str()) != 0) {
    std::cerr << "leiaute-cheque: não foi possível entrar na pasta " << Visivel(o.pasta) << ": "
              << std::strerror(errno) << '\n';
    return Status::Falha;
  }
#endif
  try {
    return o.verifica ? ExecutaVerifica(o.json) : ExecutaCarga(o);
  } catch (const std::exception &falha) {
    std::cerr << "leiaute-cheque: " << falha.what() << '\n';
    return Status::Falha;
  }
}
