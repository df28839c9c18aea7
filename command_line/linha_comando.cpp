#include "command_line/linha_comando.h"

#include <atomic>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "command_line/historico.h"
#include "command_line/status_saida.h"
#include "command_line/verifica.h"
#include "command_line/visivel.h"
#include "command_line/vista_terminal.h"
#include "loading/leiaute.h"
#include "loading/registro.h"
#include "opcoes.h"
#include "printer_link/porta.h"
#include "printer_link/texto.h"
#include "sistema.h"

namespace {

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
  pedido.porta = *o.porta;
  pedido.velocidade = *o.velocidade;

  registro::Resumo resumo{pedido, registro::Agora(), {}};
  carga::Resultado &r = resumo.resultado;
  sistema::InstalaSinais(sinalRecebido);
  VistaTerminal vista(std::cerr, sistema::SaidaDeErroETerminal());
  bool aberta = false;
  try {
    const int16_t retorno = ecf::AbrePorta(pedido.porta, pedido.velocidade);
    if (retorno != 0) {
      r.status = Status::Falha;
      // The device, the system's reason and what to do, when the library tells them.
      r.mensagem = ecf::MensagemFalhaAbertura(pedido.porta, pedido.velocidade, retorno);
    } else {
      aberta = true;
      // A signal stops the run between two commands; the outcome says so. The run logs itself.
      resumo =
          registro::CargaRegistrada(vista, pedido, registro::OrigemLinhaComando, &sinalRecebido);
    }
  } catch (const std::exception &falha) {
    r.status = Status::Falha;
    r.mensagem = falha.what();
  }
  vista.TerminaLinha();
  // An open that failed, or a library that could not be loaded, is logged too; no file was read.
  if (!aberta) {
    resumo.sha256 = "";
    registro::AnexaOuAvisa(resumo, registro::OrigemLinhaComando);
  }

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
    if (o.historico)
      return Entregue(ExecutaHistorico(registro::CaminhoRegistro(),
                                       static_cast<size_t>(*o.historico), o.json, std::cout,
                                       std::cerr));
    return o.verifica ? ExecutaVerifica(o.json) : ExecutaCarga(o);
  } catch (const std::exception &falha) {
    std::cerr << "leiaute-cheque: " << falha.what() << '\n';
    return Status::Falha;
  }
}
