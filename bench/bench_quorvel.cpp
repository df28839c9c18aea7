// Measures the stand-in and the command exchange against the simulated printer:
//  1. a total load's worth of exchanges (500 lines of 65 bytes) with the simulator paced as a
//     115200 bit/s line: measured time, the time the bytes need on such a line (frames and
//     answers, 10 bits a byte) and their ratio (goal: at most 1.05);
//  2. the median time of one exchange with the simulator unpaced (goal: well under 1 ms).
// Prints figures; judges nothing. Exits non-zero only when an exchange is not acknowledged.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "printer_link/comando.h"
#include "printer_link/ligacao.h"
#include "quorvel/protocolo.h"
#include "tests/support/simulador.h"

namespace {

using Relogio = std::chrono::steady_clock;
constexpr int kLinhas = 500;
constexpr size_t kTamanhoLinha = 65;
constexpr int32_t kBaud = 115200;

std::string Linha(int i) {
  std::string l = "000" + std::string(kTamanhoLinha - 3, 'X');
  l[0] = static_cast<char>('0' + i / 100 % 10);
  l[1] = static_cast<char>('0' + i / 10 % 10);
  l[2] = static_cast<char>('0' + i % 10);
  return l;
}

// CPU time this process has used, user and system, in microseconds.
double Cpu() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e6 + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
}

bool Abre(Simulador &sim) {
  sim.UsaComoCom(1);
  const int16_t r = ecf::ECFOpenSerial(1, kBaud, 10, 1, 1, u"serial");
  // The return value reports the failure; the message only names it, as far as stderr allows.
  if (r != 0) (void)std::fprintf(stderr, "ECFOpenSerial: %d\n", r);
  return r == 0;
}

}  // namespace

int main() {
  int falhas = 0;
  {
    Simulador sim({"--baud", std::to_string(kBaud)});
    if (!Abre(sim)) return 1;
    // Bytes on the line per exchange: the command frame and the "OK" acknowledgement.
    const size_t quadro =
        quorvel::Monta(quorvel::kComando, 0, std::string(4 + kTamanhoLinha, 'x')).size();
    const size_t resposta = quorvel::Monta(quorvel::kAceite, 0, "OK").size();
    std::vector<double> tempos;
    const double cpu0 = Cpu();
    const auto inicio = Relogio::now();
    for (int i = 0; i < kLinhas; ++i) {
      const auto t0 = Relogio::now();
      falhas += EnviaComando(Linha(i)) <= 0;
      tempos.push_back(std::chrono::duration<double, std::micro>(Relogio::now() - t0).count());
    }
    const std::chrono::duration<double> medido = Relogio::now() - inicio;
    const double cpu = (Cpu() - cpu0) / kLinhas;
    std::sort(tempos.begin(), tempos.end());
    const double linha = kLinhas * (quadro + resposta) * 10.0 / kBaud;
    std::printf(
        "carga total: %d linhas de %zu bytes a %d bit/s (quadro %zu + resposta %zu bytes)\n",
        kLinhas, kTamanhoLinha, kBaud, quadro, resposta);
    std::printf("  medido %.3f s, tempo de linha %.3f s, razão %.4f (meta <= 1.05)\n",
                medido.count(), linha, medido.count() / linha);
    // The spread tells the machine's own hiccups (other processes, wake-up latency) apart
    // from a steady cost per exchange.
    std::printf("  por troca: linha %.1f us, mediana %.1f us, p90 %.1f us, máx %.1f us\n",
                linha * 1e6 / kLinhas, tempos[tempos.size() / 2], tempos[tempos.size() * 9 / 10],
                tempos.back());
    // What the exchange and the stand-in themselves spend, waits excluded.
    std::printf(
        "  CPU deste processo por troca (troca + biblioteca + chamadas ao sistema): %.1f us\n",
        cpu);
    ecf::ECFCloseSerial();
  }
  {
    Simulador sim;
    if (!Abre(sim)) return 1;
    for (int i = 0; i < 100; ++i) falhas += EnviaComando(Linha(i)) <= 0;  // warm-up
    std::vector<double> tempos;
    for (int i = 0; i < 2000; ++i) {
      const auto t0 = Relogio::now();
      falhas += EnviaComando(Linha(i)) <= 0;
      tempos.push_back(std::chrono::duration<double, std::micro>(Relogio::now() - t0).count());
    }
    std::sort(tempos.begin(), tempos.end());
    std::printf(
        "uma troca sem ritmo de linha (%zu trocas): mediana %.1f us, p90 %.1f us, "
        "máx %.1f us (meta: bem abaixo de 1000 us)\n",
        tempos.size(), tempos[tempos.size() / 2], tempos[tempos.size() * 9 / 10], tempos.back());
    ecf::ECFCloseSerial();
  }
  // The exit status reports the failures; the message only counts them, as far as stderr allows.
  if (falhas != 0) (void)std::fprintf(stderr, "%d trocas sem confirmação\n", falhas);
  return falhas == 0 ? 0 : 1;
}
