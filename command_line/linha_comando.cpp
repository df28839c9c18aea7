#include "command_line/linha_comando.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "command_line/historico.h"
#include "command_line/status_saida.h"
#include "command_line/visivel.h"
#include "command_line/vista_terminal.h"
#include "loading/json_linha.h"
#include "loading/leiaute.h"
#include "loading/registro.h"
#include "loading/servico.h"
#include "loading/verificacao.h"
#include "opcoes.h"
#include "printer_link/ligacao.h"
#include "printer_link/porta.h"
#include "printer_link/texto.h"
#include "sistema.h"

using ecf::DeUtf8;
using ecf::Utf8;

namespace linha_comando {

namespace {

using carga::Achado;
using carga::ArquivoLeiaute;
using carga::kNomeLeiaute;
using carga::Verificacao;
using carga::VerificaLeiaute;
using saida::Status;

// The signal that asked the load to stop, 0 while none has (set by the system's handler).
std::atomic<int> sinalRecebido{0};

// The result reached standard output, or the status becomes 1: a caller that asked for it
// (a script reading --json, a pipe) must not take a load for done when it never saw the answer.
int Entregue(int status) {
  std::cout.flush();
  if (std::cout) return status;
  std::cerr << "leiaute-cheque: o resultado não pôde ser escrito na saída padrão\n";
  return Status::Falha;
}

// A finding as a line: "LEIAUTE.TXT:3: texto", or "LEIAUTE.TXT: texto" for the whole file;
// one that makes a load refuse the file says so at its end.
std::string LinhaDoAchado(const Achado &a) {
  return kNomeLeiaute + (a.linha > 0 ? ":" + std::to_string(a.linha) : std::string()) + ": " +
         Visivel(a.texto) + (a.bloqueia ? " [bloqueia a carga]" : "");
}

nlohmann::json AchadosEmJson(const std::vector<Achado> &achados) {
  nlohmann::json lista = nlohmann::json::array();
  for (const auto &a : achados)
    lista.push_back({{"linha", a.linha}, {"texto", a.texto}, {"bloqueia", a.bloqueia}});
  return lista;
}

// The bank code of every line, one a line, read as a load reads the file: for the completion
// and the roll-out, which never parse the file themselves.
int ExecutaCodigos() {
  const ArquivoLeiaute arquivo = ArquivoLeiaute::Le();
  for (const auto &linha : arquivo.Linhas()) std::cout << Visivel(Utf8(linha.Codigo)) << '\n';
  return Entregue(Status::Concluida);
}

int ExecutaVerifica(bool json) {
  Verificacao verificacao;
  try {
    verificacao = VerificaLeiaute();
  } catch (const std::exception &falha) {
    std::cerr << "leiaute-cheque: " << Visivel(falha.what()) << '\n';
    if (json)
      std::cout << carga::JsonEmLinha(nlohmann::json{{"arquivo", kNomeLeiaute},
                                                     {"achados", nlohmann::json::array()},
                                                     {"mensagem", falha.what()},
                                                     {"status", Status::Falha}})
                << '\n';
    return Entregue(Status::Falha);
  }
  const std::vector<Achado> &achados = verificacao.achados;
  const int status = achados.empty() ? Status::Concluida : Status::NaoConfirmados;
  if (json) {
    // Each line's code as a load sees it; none when the file is above what a load reads.
    nlohmann::json codigos = nlohmann::json::array();
    if (verificacao.arquivo)
      for (const auto &linha : verificacao.arquivo->Linhas()) codigos.push_back(Utf8(linha.Codigo));
    const size_t linhas = codigos.size();
    std::cout << carga::JsonEmLinha(nlohmann::json{{"arquivo", kNomeLeiaute},
                                                   {"achados", AchadosEmJson(achados)},
                                                   {"codigos", std::move(codigos)},
                                                   {"linhas", linhas},
                                                   {"status", status}})
              << '\n';
    return Entregue(status);
  }
  for (const auto &a : achados) std::cout << LinhaDoAchado(a) << '\n';
  if (achados.empty()) std::cout << kNomeLeiaute << ": nada a apontar\n";
  return Entregue(status);
}

// Opens and closes the port through the library, nothing sent: the open's status and message
// are a load's own, so a missing device, a busy port or a permission shows before any load.
int ExecutaSonda(const Opcoes &o) {
  int status = Status::Concluida;
  std::string mensagem;
  try {
    const int16_t retorno = ecf::AbrePorta(*o.porta, *o.velocidade);
    if (retorno == 0) {
      mensagem = "Porta aberta e fechada: Com " + std::to_string(*o.porta) + " a " +
                 std::to_string(*o.velocidade) + " bit/s; nada foi enviado";
    } else {
      status = Status::Falha;
      mensagem = ecf::MensagemFalhaAbertura(*o.porta, *o.velocidade, retorno);
    }
    ecf::FechaPorta();
  } catch (const std::exception &falha) {
    status = Status::Falha;
    mensagem = falha.what();
  }
  const auto abertura = ecf::UltimaAbertura();
  if (status != Status::Concluida) std::cerr << "leiaute-cheque: " << Visivel(mensagem) << '\n';
  if (o.json)
    std::cout << carga::JsonEmLinha(
                     nlohmann::json{{"porta", *o.porta},
                                    {"velocidade", *o.velocidade},
                                    {"dispositivo", abertura ? abertura->dispositivo : ""},
                                    {"biblioteca", ecf::CaminhoBiblioteca()},
                                    {"mensagem", mensagem},
                                    {"status", status}})
              << '\n';
  else if (status == Status::Concluida)
    std::cout << mensagem << '\n';
  return Entregue(status);
}

// The banks of every --parcial, a list split at its commas, in the order given.
std::vector<std::string> Bancos(const std::vector<std::string> &parciais) {
  std::vector<std::string> bancos;
  for (const auto &lista : parciais) {
    size_t inicio = 0;
    for (size_t virgula; (virgula = lista.find(',', inicio)) != std::string::npos;
         inicio = virgula + 1)
      bancos.push_back(lista.substr(inicio, virgula - inicio));
    bancos.push_back(lista.substr(inicio));
  }
  return bancos;
}

// The codes that the file has, each once in the file's order, for a bank that was not found:
// at most ten, then how many more.
std::string CodigosDoArquivo(const std::vector<std::u16string> &linhas) {
  constexpr size_t kMostrados = 10;
  std::vector<std::u16string> codigos;
  for (const auto &codigo : linhas)
    if (!codigo.empty() && std::find(codigos.begin(), codigos.end(), codigo) == codigos.end())
      codigos.push_back(codigo);
  if (codigos.empty()) return "o LEIAUTE.TXT não tem código de banco";
  std::string texto = "códigos no LEIAUTE.TXT: ";
  for (size_t i = 0; i < codigos.size() && i < kMostrados; ++i)
    texto += (i == 0 ? "" : ", ") + Visivel(Utf8(codigos[i]));
  if (codigos.size() > kMostrados)
    texto += " e mais " + std::to_string(codigos.size() - kMostrados);
  return texto;
}

// The load that the options ask for.
carga::PedidoCarga PedidoDe(const Opcoes &o) {
  carga::PedidoCarga pedido;
  pedido.tipo = o.total ? carga::Tipo::Total : carga::Tipo::Parcial;
  // The bank as given, passed unchanged; a list as given ("001,003"), each --parcial joined
  // by a comma.
  std::string dados;
  for (const auto &lista : o.parcial) dados += (dados.empty() ? "" : ",") + lista;
  pedido.banco = DeUtf8(dados);
  if (const auto bancos = Bancos(o.parcial); bancos.size() > 1)
    for (const auto &b : bancos) pedido.bancos.push_back(DeUtf8(b));
  pedido.porta = *o.porta;
  pedido.velocidade = *o.velocidade;
  pedido.rotulo = o.rotulo;
  pedido.origem = carga::Origem::LinhaComando;
  pedido.conferencia = o.forca ? carga::Conferencia::Forca : carga::Conferencia::Recusa;
  // A signal stops the load between two steps or two commands; the outcome says so. A dropped
  // link stops the run at once: nothing after it can reach the printer.
  pedido.regras = {&sinalRecebido, o.semResposta, true};
  // What --forca overrides is said once the check has found it, before anything is sent.
  pedido.aoComecar = [](carga::Etapa etapa, const carga::ResultadoCarga &r) {
    if (etapa != carga::Etapa::Bancos || !r.forcada) return;
    for (const auto &a : r.bloqueios)
      std::cerr << "leiaute-cheque: --forca: enviado apesar de " << LinhaDoAchado(a) << '\n';
  };
  return pedido;
}

// Runs the load with the terminal's view: signals are taken from here on, and the progress
// line follows the terminal's width.
carga::ResultadoCarga CarregaNoTerminal(const carga::PedidoCarga &pedido) {
  const bool terminal = sistema::SaidaDeErroETerminal();
  // Said at once, by the handler, while the command in flight may still take seconds. On a
  // terminal it takes the progress line's place.
  sistema::InstalaSinais(sinalRecebido,
                         std::string(terminal ? "\r\x1b[K" : "") +
                             "leiaute-cheque: pedido de parada recebido: a carga para depois do "
                             "comando em curso\n");
  VistaTerminal vista(std::cerr,
                      terminal ? std::function<int()>(sistema::LarguraDoTerminal) : nullptr,
                      &sinalRecebido);
  std::optional<sistema::AoRedimensionar> redimensiona;
  if (terminal) redimensiona.emplace([&vista] { vista.Redesenha(); });
  carga::ResultadoCarga r = carga::Carrega(vista, pedido);
  redimensiona.reset();
  vista.TerminaLinha();
  return r;
}

// Standard error, in either form: a close that failed, the findings that refused the file, a
// failure, and for a bank not found the codes the file has.
void ImprimeErros(const carga::ResultadoCarga &r) {
  const int status = r.resultado.status;
  if (!r.avisoFechamento.empty())
    std::cerr << "leiaute-cheque: aviso: " << Visivel(r.avisoFechamento) << '\n';
  if (status == Status::Recusada)
    for (const auto &a : r.bloqueios) std::cerr << LinhaDoAchado(a) << '\n';
  if (status != Status::Concluida && status != Status::NaoConfirmados &&
      status != Status::BancoNaoEncontrado)
    std::cerr << "leiaute-cheque: " << Visivel(r.resultado.mensagem) << '\n';
  if (status == Status::BancoNaoEncontrado)
    std::cerr << "leiaute-cheque: " << CodigosDoArquivo(r.codigos) << '\n';
}

// Standard output as text: the end message of a load that ran to its end (with the device
// when commands were not confirmed); nothing for a failure, said on standard error.
void ImprimeTexto(const carga::ResultadoCarga &r) {
  const int status = r.resultado.status;
  if (status == Status::NaoConfirmados && !r.ligacao.dispositivo.empty())
    std::cout << Visivel(r.resultado.mensagem) << " (dispositivo " << Visivel(r.ligacao.dispositivo)
              << ")\n";
  else if (status == Status::Concluida || status == Status::NaoConfirmados ||
           status == Status::BancoNaoEncontrado)
    std::cout << Visivel(r.resultado.mensagem) << '\n';
}

// Standard output with --json: the load's summary, whatever the outcome.
void ImprimeJson(const carga::PedidoCarga &pedido, const carga::ResultadoCarga &r) {
  std::cout << carga::JsonEmLinha(carga::ResumoJson(pedido, r)) << '\n';
}

// Parse, load, print, exit: the load service does every step and logs it.
int ExecutaCarga(const Opcoes &o) {
  const carga::PedidoCarga pedido = PedidoDe(o);
  const carga::ResultadoCarga r = CarregaNoTerminal(pedido);
  ImprimeErros(r);
  if (o.json)
    ImprimeJson(pedido, r);
  else
    ImprimeTexto(r);
  return Entregue(r.resultado.status);
}

}  // namespace

int ExecutaLinhaComando(int argc, char **argv) {
  sistema::SegueIdioma();
  sistema::IgnoraPipeFechado();
  Opcoes o;
  if (const auto fim = LeOpcoes(argc, argv, o)) return *fim;
  // Read by the stand-in at each open; a vendor's library has its own wait and ignores it.
  if (o.esperaLeitura)
    sistema::DefineAmbiente("QUORVEL_ESPERA_MS", std::to_string(*o.esperaLeitura));
  if (!o.pasta.empty()) {
    if (const std::string motivo = sistema::EntraNaPasta(o.pasta); !motivo.empty()) {
      std::cerr << "leiaute-cheque: não foi possível entrar na pasta " << Visivel(o.pasta) << ": "
                << motivo << '\n';
      return Status::Falha;
    }
  }
  try {
    if (o.historico)
      return Entregue(ExecutaHistorico(FontesDoSistema(), static_cast<size_t>(*o.historico), o.json,
                                       std::cout, std::cerr,
                                       static_cast<size_t>(sistema::LarguraDaSaida())));
    if (o.sonda) return ExecutaSonda(o);
    if (o.codigos) return ExecutaCodigos();
    return o.verifica ? ExecutaVerifica(o.json) : ExecutaCarga(o);
  } catch (const std::exception &falha) {
    std::cerr << "leiaute-cheque: " << Visivel(falha.what()) << '\n';
    return Status::Falha;
  }
}

}  // namespace linha_comando
