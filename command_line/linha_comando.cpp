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
using carga::Bloqueios;
using carga::kNomeLeiaute;
using carga::Verifica;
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

// A load refused before the port was opened: the findings and the reason on standard error,
// the summary on standard output with --json, and a line in the load log. Nothing was sent.
int Recusa(carga::registro::Resumo resumo, const std::vector<Achado> &achados, bool json) {
  carga::Resultado &r = resumo.resultado;
  r.leuArquivo = true;
  r.status = Status::Recusada;
  r.mensagem =
      "Carga recusada: a verificação do LEIAUTE.TXT achou o que muda o que o ECF recebe (" +
      std::to_string(achados.size()) + (achados.size() == 1 ? " achado" : " achados") +
      "); nada foi enviado. Corrija o arquivo, ou use --forca para enviar assim mesmo";
  try {
    carga::registro::Anexa(resumo, carga::registro::kOrigemLinhaComando);
  } catch (const std::exception &falha) {
    std::cerr << "Registro de cargas não gravado: " << Visivel(falha.what()) << '\n';
  }
  for (const auto &a : achados) std::cerr << LinhaDoAchado(a) << '\n';
  std::cerr << "leiaute-cheque: " << Visivel(r.mensagem) << '\n';
  if (json) {
    nlohmann::json j = carga::registro::ParaJson(resumo);
    j["achados"] = AchadosEmJson(achados);
    std::cout << carga::JsonEmLinha(j) << '\n';
  }
  return Entregue(Status::Recusada);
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

// Writes the outcome of a load that ended before its run: on standard error, and as the summary
// on standard output with --json.
int Termina(const carga::registro::Resumo &resumo, bool json) {
  std::cerr << "leiaute-cheque: " << Visivel(resumo.resultado.mensagem) << '\n';
  if (json) std::cout << carga::JsonEmLinha(carga::registro::ParaJson(resumo)) << '\n';
  return Entregue(resumo.resultado.status);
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
std::string CodigosDoArquivo(const ArquivoLeiaute &arquivo) {
  constexpr size_t kMostrados = 10;
  std::vector<std::u16string> codigos;
  for (const auto &linha : arquivo.Linhas())
    if (!linha.Codigo.empty() &&
        std::find(codigos.begin(), codigos.end(), linha.Codigo) == codigos.end())
      codigos.push_back(linha.Codigo);
  if (codigos.empty()) return "o LEIAUTE.TXT não tem código de banco";
  std::string texto = "códigos no LEIAUTE.TXT: ";
  for (size_t i = 0; i < codigos.size() && i < kMostrados; ++i)
    texto += (i == 0 ? "" : ", ") + Visivel(Utf8(codigos[i]));
  if (codigos.size() > kMostrados)
    texto += " e mais " + std::to_string(codigos.size() - kMostrados);
  return texto;
}

// Reports nothing: for a run that ends before it begins.
class SemAndamento : public carga::Andamento {
 public:
  void Inicio(int16_t, float, int) override {}
  void Banco(const std::u16string &) override {}
  void Progresso(float) override {}
  void ComandoEnviado(const std::u16string &, int16_t, bool) override {}
  void Fim(const std::u16string &, carga::Icone) override {}
};

int ExecutaCarga(const Opcoes &o) {
  carga::registro::Resumo resumo;
  resumo.inicio = carga::registro::Agora();
  carga::registro::Pedido &pedido = resumo.pedido;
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
  carga::Resultado &r = resumo.resultado;

  // The file is read once: the check, the fingerprint, the count and the run use these bytes.
  // One that cannot be read ends the load before the port is opened.
  std::optional<ArquivoLeiaute> arquivo;
  try {
    arquivo = ArquivoLeiaute::Le();
  } catch (const std::exception &falha) {
    r.status = Status::Falha;
    r.mensagem = falha.what();
    carga::registro::AnexaOuAvisa(resumo, carga::registro::kOrigemLinhaComando);
    return Termina(resumo, o.json);
  }
  resumo.sha256 = arquivo->Sha256();
  if (const auto bloqueios = Bloqueios(Verifica(*arquivo)); !bloqueios.empty()) {
    if (!o.forca) return Recusa(resumo, bloqueios, o.json);
    // Sent all the same: what was overridden is said, given with --json and logged.
    for (const auto &a : bloqueios)
      std::cerr << "leiaute-cheque: --forca: enviado apesar de " << LinhaDoAchado(a) << '\n';
    resumo.forcada = true;
    resumo.achados = bloqueios;
  }

  // Several banks are all sent or none: one without a line is refused before the port opens.
  if (!pedido.bancos.empty()) {
    if (const auto faltam = carga::BancosSemLinha(*arquivo, pedido.bancos); !faltam.empty()) {
      SemAndamento nada;
      r = carga::CargaLeiaute(nada, *arquivo, pedido.bancos, {});
      carga::registro::AnexaOuAvisa(resumo, carga::registro::kOrigemLinhaComando);
      std::cerr << "leiaute-cheque: " << CodigosDoArquivo(*arquivo) << '\n';
      if (o.json)
        std::cout << carga::JsonEmLinha(carga::registro::ParaJson(resumo)) << '\n';
      else
        std::cout << Visivel(r.mensagem) << '\n';
      return Entregue(r.status);
    }
  }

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
  bool aberta = false;
  try {
    const int16_t retorno = ecf::AbrePorta(pedido.porta, pedido.velocidade);
    carga::registro::DizLigacao(resumo);
    if (retorno != 0) {
      r.status = Status::Falha;
      // The device, the system's reason and what to do, when the library tells them.
      r.mensagem = ecf::MensagemFalhaAbertura(pedido.porta, pedido.velocidade, retorno);
    } else {
      aberta = true;
      // A signal stops the run between two commands; the outcome says so. The run logs itself.
      // A dropped link stops the run at once: nothing after it can reach the printer.
      resumo = carga::registro::CargaRegistrada(vista, resumo, carga::registro::kOrigemLinhaComando,
                                                {&sinalRecebido, o.semResposta, true}, &*arquivo);
    }
  } catch (const std::exception &falha) {
    r.status = Status::Falha;
    r.mensagem = falha.what();
  }
  redimensiona.reset();
  vista.TerminaLinha();
  // An open that failed, or a library that could not be loaded, is logged too.
  if (!aberta) carga::registro::AnexaOuAvisa(resumo, carga::registro::kOrigemLinhaComando);

  // Closed whatever happened; a close that fails does not change what the load did.
  try {
    ecf::FechaPorta();
  } catch (const std::exception &falha) {
    if (aberta) std::cerr << "leiaute-cheque: aviso: " << Visivel(falha.what()) << '\n';
  }

  const bool resultado = r.status == Status::Concluida || r.status == Status::NaoConfirmados ||
                         r.status == Status::BancoNaoEncontrado;
  if (!resultado) std::cerr << "leiaute-cheque: " << Visivel(r.mensagem) << '\n';
  if (r.status == Status::BancoNaoEncontrado)
    std::cerr << "leiaute-cheque: " << CodigosDoArquivo(*arquivo) << '\n';
  if (o.json)
    std::cout << carga::JsonEmLinha(carga::registro::ParaJson(resumo)) << '\n';
  else if (r.status == Status::NaoConfirmados && !resumo.dispositivo.empty())
    std::cout << Visivel(r.mensagem) << " (dispositivo " << Visivel(resumo.dispositivo) << ")\n";
  else if (resultado)
    std::cout << Visivel(r.mensagem) << '\n';
  return Entregue(r.status);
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
      return Entregue(ExecutaHistorico(carga::registro::CaminhoHistorico(),
                                       static_cast<size_t>(*o.historico), o.json, std::cout,
                                       std::cerr));
    if (o.sonda) return ExecutaSonda(o);
    if (o.codigos) return ExecutaCodigos();
    return o.verifica ? ExecutaVerifica(o.json) : ExecutaCarga(o);
  } catch (const std::exception &falha) {
    std::cerr << "leiaute-cheque: " << Visivel(falha.what()) << '\n';
    return Status::Falha;
  }
}

}  // namespace linha_comando
