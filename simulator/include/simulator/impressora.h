// The simulated printer's behaviour, apart from its line: bytes in, actions out. No I/O, no
// clock, so that it can be fuzzed and tested alone; servidor.h does the line and the timing.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace simulador {

enum class Falha { Nenhuma, Silencio, Recusa, Quebra, Desliga, SilencioApos };

struct Config {
  Falha falha = Falha::Nenhuma;
  unsigned desligaApos = 0;   // Desliga: commands served before the line is dropped
  unsigned silenciaApos = 0;  // SilencioApos: commands answered before the printer goes mute
};

// The faults that --fault takes, each written once: the name on the command line (followed by
// ":N" when it takes a count of commands), the fault it sets and what --help says of it. The
// usage, the help and the parse of --fault come from this table; tests hold the manual pages
// and the completion to it.
struct TipoFalha {
  std::string_view nome;
  Falha falha;
  unsigned Config::*contagem;  // takes ":N", the commands served first, kept here; or none
  std::string_view ajuda;
};
inline constexpr TipoFalha kFalhas[] = {
    {"silent", Falha::Silencio, nullptr, "aceita e registra, mas nunca responde"},
    {"silent-after", Falha::SilencioApos, &Config::silenciaApos,
     "atende N comandos, depois se cala"},
    {"refuse", Falha::Recusa, nullptr, "recusa todos os quadros"},
    {"garble", Falha::Quebra, nullptr, "responde com o byte de verificação errado"},
    {"hangup-after", Falha::Desliga, &Config::desligaApos,
     "atende N comandos e desliga a linha no seguinte"},
};

// What to do for one frame received, in this order: record, then answer or hang up.
struct Acao {
  std::string registro;  // a line for the record file (with its '\n'), or empty
  std::string resposta;  // the answer frame to send, or empty
  bool desliga = false;  // drop the line now (nothing after it is taken)
};

// The most bank codes kept; a new one beyond it is refused, as a full memory would.
constexpr size_t kMaxBancos = 1000;

class Impressora {
 public:
  explicit Impressora(Config config) : config_(config) {}

  // Takes the bytes as they come off the line and gives one action per frame they completed.
  // Holds at most one partial frame (protocolo.h's kMaxQuadro) between calls.
  std::vector<Acao> Recebe(std::string_view bytes);

  // Drops a partial frame, as after a silence on the line in the middle of one.
  void DescartaParcial() { entrada_.clear(); }
  bool TemParcial() const { return !entrada_.empty(); }

  // The last layout received for each bank code (its first three bytes).
  const std::map<std::string, std::string> &Memoria() const { return memoria_; }

 private:
  Acao Atende(unsigned char seq, const std::string &dados);
  Acao Responde(unsigned char seq, const std::string &dados);
  // Whether the next frame goes unanswered: always with Silencio; with SilencioApos once N
  // frames have been served.
  bool Muda() const;

  Config config_;
  std::string entrada_;
  std::map<std::string, std::string> memoria_;
  unsigned atendidos_ = 0;
  bool desligada_ = false;
};

// One record line for a frame's data: its bytes as quorvel::Escapa writes them, and '\n'.
std::string LinhaRegistro(std::string_view dados);

}  // namespace simulador
