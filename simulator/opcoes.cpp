#include "simulator/opcoes.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace simulador {

const char *const kUso =
    "uso: simulador-ecf --pty|--device CAMINHO [--record ARQUIVO] [--baud N] [--delay MS] "
    "[--fault silent|silent-after:N|refuse|garble|hangup-after:N]";

namespace {

std::optional<long> Numero(std::string_view s) {
  long v = 0;
  const auto [fim, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || fim != s.data() + s.size() || v < 0) return std::nullopt;
  return v;
}

void LeFalha(std::string_view f, Config &config) {
  constexpr std::string_view kDesliga = "hangup-after:";
  constexpr std::string_view kSilencia = "silent-after:";
  auto invalida = [&] { return ErroDeUso("falha inválida: " + std::string(f)); };
  if (f == "silent") {
    config.falha = Falha::Silencio;
  } else if (f == "refuse") {
    config.falha = Falha::Recusa;
  } else if (f == "garble") {
    config.falha = Falha::Quebra;
  } else if (f.starts_with(kSilencia)) {
    const auto n = Numero(f.substr(kSilencia.size()));
    if (!n || *n > 1'000'000'000) throw invalida();
    config.falha = Falha::SilencioApos;
    config.silenciaApos = static_cast<unsigned>(*n);
  } else if (f.starts_with(kDesliga)) {
    const auto n = Numero(f.substr(kDesliga.size()));
    if (!n || *n > 1'000'000'000) throw invalida();
    config.falha = Falha::Desliga;
    config.desligaApos = static_cast<unsigned>(*n);
  } else {
    throw invalida();
  }
}

}  // namespace

Opcoes LeOpcoes(int argc, const char *const *argv) {
  Opcoes o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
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
  if (o.pty == !o.dispositivo.empty()) throw ErroDeUso("escolha --pty ou --device");
  return o;
}

}  // namespace simulador
