/*
 * Builds the usage and help texts from kFalhas and parses argv into Opcoes. LeOpcoes makes two
 * passes. The first looks only for --help and --version. The second reads every option in order,
 * so a repeated option keeps its last value, and then checks that exactly one line was chosen.
 * Numbers go through Numero, and faults go through LeFalha, which stores the count through the
 * table's member pointer.
 */
#include "simulator/opcoes.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace simulador {

std::string Uso() {
  std::string falhas;
  // With the current table this gives "silent|silent-after:N|refuse|garble|hangup-after:N".
  for (const auto &f : kFalhas)
    falhas +=
        (falhas.empty() ? "" : "|") + std::string(f.nome) + (f.contagem != nullptr ? ":N" : "");
  return "uso: simulador-ecf --pty|--device CAMINHO [--record ARQUIVO] [--baud N] [--delay MS]\n"
         "                      [--fault " +
         falhas +
         "]\n"
         "     simulador-ecf --help|--version";
}

std::string Ajuda() {
  std::string ajuda =
      "Impressora fiscal simulada para experimentar o leiaute-cheque sem o equipamento.\n"
      "Imprime o caminho do dispositivo na primeira linha e atende até SIGTERM ou SIGINT.\n"
      "\n"
      "  --pty               cria um pseudoterminal\n"
      "  --device CAMINHO    atende a porta serial CAMINHO\n"
      "  --record ARQUIVO    acrescenta a ARQUIVO os dados de cada quadro aceito, um por linha\n"
      "  --baud N            velocidade da linha, de 50 a 4000000 bit/s (com --pty, simulada)\n"
      "  --delay MS          tempo de processamento antes de cada resposta, até 60000 ms\n"
      "  --fault FALHA       comporta-se como uma impressora com defeito:\n";
  for (const auto &f : kFalhas) {
    std::string nome = std::string(f.nome) + (f.contagem != nullptr ? ":N" : "");
    // Pads the name to 18 columns with at least one space. "silent-after:N" has 14 characters and
    // gets 4 spaces, while a name of 18 characters would still get one.
    nome.resize(std::max<size_t>(nome.size() + 1, 18), ' ');
    ajuda += "      " + nome + std::string(f.ajuda) + "\n";
  }
  return ajuda +
         "  --help              mostra esta ajuda e termina\n"
         "  --version           mostra a versão e termina\n"
         "\n"
         "Status: 0 terminado por SIGTERM ou SIGINT (ou --help, --version); 1 falha ao abrir o\n"
         "dispositivo, o pseudoterminal ou o registro, ou ao escrever neles; 2 erro de uso.";
}

const char *const kVersao = "simulador-ecf " SIMULADOR_VERSAO;

namespace {

// Accepts digits only, with no leading '+' or spaces. An empty string, trailing characters or
// overflow give nullopt, and "-5" parses but is rejected by v < 0.
std::optional<long> Numero(std::string_view s) {
  long v = 0;
  const auto [fim, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || fim != s.data() + s.size() || v < 0) return std::nullopt;
  return v;
}

void LeFalha(std::string_view f, Config &config) {
  auto invalida = [&] { return ErroDeUso("falha inválida: " + std::string(f)); };
  for (const auto &tipo : kFalhas) {
    // Faults without a count must match exactly, and counted ones need "name:". So "silent-after"
    // without ":N" matches neither and is refused.
    if (tipo.contagem == nullptr) {
      if (f != tipo.nome) continue;
      config.falha = tipo.falha;
      return;
    }
    const std::string prefixo = std::string(tipo.nome) + ":";
    if (!f.starts_with(prefixo)) continue;
    const auto n = Numero(f.substr(prefixo.size()));
    // The 1e9 bound keeps the value within unsigned before the cast.
    if (!n || *n > 1'000'000'000) throw invalida();
    config.falha = tipo.falha;
    config.*tipo.contagem = static_cast<unsigned>(*n);
    return;
  }
  throw invalida();
}

}  // namespace

Opcoes LeOpcoes(int argc, const char *const *argv) {
  Opcoes o;
  // --help and --version win over anything else on the line, as a reader of the help expects.
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // This pass does not know which arguments are option values, so "--record --help" also asks
    // for help.
    if (a == "--help") {
      o.pedido = Opcoes::Pedido::Ajuda;
      return o;
    }
    if (a == "--version" && o.pedido == Opcoes::Pedido::Servir) o.pedido = Opcoes::Pedido::Versao;
  }
  if (o.pedido != Opcoes::Pedido::Servir) return o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Advancing i here keeps the value from being read as an option on the next turn.
    auto valor = [&]() -> std::string_view {
      if (i + 1 >= argc) throw ErroDeUso("falta o valor de " + std::string(a));
      return argv[++i];
    };
    if (a == "--pty") {
      o.pty = true;
    } else if (a == "--device") {
      o.dispositivo = valor();
    } else if (a == "--record") {
      o.registro = valor();
    } else if (a == "--baud") {
      const auto v = Numero(valor());
      if (!v || *v < 50 || *v > 4'000'000) throw ErroDeUso("velocidade inválida");
      o.baud = *v;
    } else if (a == "--delay") {
      const auto v = Numero(valor());
      if (!v || *v > 60'000) throw ErroDeUso("atraso inválido");
      o.atrasoMs = *v;
    } else if (a == "--fault") {
      LeFalha(valor(), o.config);
    } else {
      throw ErroDeUso("opção desconhecida: " + std::string(a));
    }
  }
  // Throws both when neither --pty nor --device was given and when both were. A --device with an
  // empty path counts as not given.
  if (o.pty == !o.dispositivo.empty()) throw ErroDeUso("escolha --pty ou --device");
  return o;
}

}  // namespace simulador
