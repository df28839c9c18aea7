// The load service: one request in, one result out, for both front ends. One call reads
// LEIAUTE.TXT once, checks it, refuses or runs, opens and closes the port (or uses a link the
// window already opened), and writes the load log exactly once, on every path, a stop included.
#pragma once

#include <cstdint>
#include <functional>
// The declarations alone: only the units that build or read JSON pay for the whole library.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "loading/carga.h"
#include "loading/verificacao.h"

namespace carga {

// Who asks, as the log line's origem says it.
enum class Origem { Janela, LinhaComando };

// What the check's blocking findings do to a load.
enum class Conferencia {
  Recusa,   // the load is refused before the port opens, with status Recusada
  Forca,    // the load is sent all the same; the findings are logged as overridden
  Nenhuma,  // the file is not checked (the window, which has always sent what the file holds)
};

// The printer-link library in use (its absolute path) and the device of the last open, as the
// library tells them; "" when unknown.
struct Ligacao {
  std::string biblioteca;
  std::string dispositivo;
};

// The library and device as the printer link tells them now: right after an open, that open's.
Ligacao LigacaoAtual();

// The steps of a load, in the order taken. A load that ends early ends at the step it was in.
enum class Etapa {
  Leitura,      // LEIAUTE.TXT read once: the check, the fingerprint and the run use its bytes
  Conferencia,  // the check, and the refusal of a file with blocking findings
  Bancos,       // several banks: one without a line ends the load before the port opens
  Abertura,     // the port opened (only when the service opens it)
  Envio,        // the run: the commands sent and reported through Andamento
  Fechamento,   // the port closed (only when the service opened it), whatever came before
};

struct ResultadoCarga;

struct PedidoCarga {
  Tipo tipo = Tipo::Total;
  std::u16string banco;  // a partial load's bank text as given, a list as given ("001,003")
  // A partial load of several banks: each of the list, all sent or none; empty for one bank.
  std::vector<std::u16string> bancos;
  int32_t porta = 0;
  int32_t velocidade = 0;
  std::string rotulo;  // the run's id given by whoever asked (a roll-out), "" for none
  Origem origem = Origem::LinhaComando;
  Conferencia conferencia = Conferencia::Recusa;
  Regras regras;  // a stop signal (also checked between the steps), silence, a dropped link
  // A link that is already open (the window's, opened and closed by its own buttons), with its
  // library and device; without one the service opens the port and closes it at the end.
  std::optional<Ligacao> ligacaoAberta;
  // The clock of the log's inicio and fim; empty: the local time as the log writes it.
  std::function<std::string()> agora;
  // Called as each step begins, before the step checks for a stop, with what the load knows
  // so far (the command line says there what --forca overrode, before anything is sent).
  std::function<void(Etapa, const ResultadoCarga &)> aoComecar;
};

struct ResultadoCarga {
  Resultado resultado;           // the outcome: status, message, commands sent and confirmed
  Etapa etapa = Etapa::Leitura;  // the step the load ended in (never Fechamento)
  std::string inicio;            // when the load began, as the log writes it
  std::string fim;     // when the run reported its end (before a window's box waits), or ended
  std::string sha256;  // of the bytes read; "" when none were
  Ligacao ligacao;     // the library and device the load went through
  std::vector<Achado> bloqueios;  // the blocking findings that refused the load or were overridden
  bool forcada = false;           // sent despite them
  std::vector<std::u16string> codigos;  // each line's bank code, in the file's order
  std::string
      avisoFechamento;  // why the close of a port that had opened failed; "" when it did not
};

// Runs the load that `pedido` asks for, reporting through `andamento`, and logs it once (as
// registro::AnexaOuAvisa does, so a log that cannot be written never fails the load). Nothing
// is thrown.
ResultadoCarga Carrega(Andamento &andamento, const PedidoCarga &pedido);

// The load's summary as the command line's --json gives it: the log line less the attempt's
// context, and the refusing findings (achados) when the check refused the file.
nlohmann::json ResumoJson(const PedidoCarga &pedido, const ResultadoCarga &resultado);

}  // namespace carga
