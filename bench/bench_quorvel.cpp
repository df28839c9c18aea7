// Measures the stand-in and the command exchange against the simulated printer.
//
// What the figures mean, and the goals:
//  1. a total load's worth of exchanges (480 lines of 65 bytes, as much as one LEIAUTE.TXT
//     holds) with the simulator paced as a 115200 bit/s line: measured time, the time the
//     bytes need on such a line (frames and answers, 10 bits a byte) and their ratio (goal: at
//     most 1.05). The time over the line's is what each exchange adds to the line itself: the
//     two hops through the pseudo-terminal, the wake-ups, and both sides' work. This process's
//     CPU per exchange is the exchange's own cost (the program, the library and their system
//     calls), waits excluded;
//  2. the whole command line on the same load, in the same run: leiaute-cheque --total from
//     its start to its exit against the paced simulator, divided by the same line time (goal:
//     at most 1.03 on a quiet machine), beside the exchange's ratio; what it takes beyond the
//     exchanges is start-up, reading and checking the file, progress, the load log and exit.
//     Then the program's CPU from its rusage: its total, and what it spends per command beyond
//     the exchange (its CPU less this process's CPU per exchange times the commands, over the
//     commands). Both ratios are wall-clock figures that other processes stretch; the CPU
//     figures hardly move with the machine's load and are the ones to compare on a busy
//     machine (lower is better: start-up and exit are spread over the commands);
//  3. the median time of one exchange with the simulator unpaced: the round trip alone (goal:
//     under 30 us on a quiet machine). The p90 and maximum show the machine's hiccups.
// All three are measured twice: as the system places the processes, and with every process
// (this one, the simulators, the command line) on one CPU. Each exchange wakes the other side
// twice (the printer, then the program); a wake-up on another CPU that sits idle costs what
// that CPU takes to wake (tens of microseconds on a virtual machine), and where each side lands
// changes from run to run, so the first figures jump between runs of the same program. On one
// CPU that cost is gone and what is left is the exchange's own path: the program, the library,
// both pseudo-terminal hops and the printer.
// Prints figures; judges nothing. Exits non-zero only when an exchange is not acknowledged or
// the command line does not end with status 0.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "caminhos.h"
#include "printer_link/comando.h"
#include "printer_link/ligacao.h"
#include "quorvel/protocolo.h"
#include "simulator/processo/simulador.h"

using ecf::EnviaComando;
using simulador::Simulador;

extern char **environ;

namespace {

using Relogio = std::chrono::steady_clock;
constexpr int kLinhas = 480;  // 480 lines of 65 bytes and CR LF: 32,160 bytes
constexpr size_t kTamanhoLinha = 65;
constexpr int32_t kBaud = 115200;

std::string Linha(int i) {
  std::string l = "000" + std::string(kTamanhoLinha - 3, 'X');
  l[0] = static_cast<char>('0' + i / 100 % 10);
  l[1] = static_cast<char>('0' + i / 10 % 10);
  l[2] = static_cast<char>('0' + i % 10);
  return l;
}

// User and system CPU time of `r`, in microseconds.
double Microssegundos(const rusage &r) {
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e6 +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
}

// CPU time this process has used, user and system, in microseconds.
double Cpu() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return Microssegundos(r);
}

// Bytes on the line per exchange: the command frame and the "OK" acknowledgement.
size_t BytesPorTroca() {
  return quorvel::Monta(quorvel::kComando, 0, std::string(4 + kTamanhoLinha, 'x')).size() +
         quorvel::Monta(quorvel::kAceite, 0, "OK").size();
}

double TempoDeLinha() {
  return kLinhas * BytesPorTroca() * 10.0 / kBaud;
}

// What one run of the command line took: the seconds from the start of the process to its end
// (negative when it did not end with status 0) and the CPU time it used, user and system, in
// microseconds.
struct Execucao {
  double segundos = -1;
  double cpu = 0;
};

// Runs `leiaute-cheque --total` in `pasta` against the simulator (QUORVEL_COM1 set by the
// caller), its output and errors to files there.
Execucao CargaPelaLinhaDeComando(const std::filesystem::path &pasta) {
  std::vector<std::string> args = {
      caminho::kLeiauteCheque, "--total", "--porta", "1", "--velocidade", std::to_string(kBaud)};
  std::vector<char *> argv;
  argv.reserve(args.size() + 1);
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, (pasta / "saida.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&acoes, STDERR_FILENO, (pasta / "erros.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The load log goes into the folder, never the user's own.
  setenv("XDG_STATE_HOME", (pasta / "estado").c_str(), 1);
  const std::filesystem::path antes = std::filesystem::current_path();
  std::filesystem::current_path(pasta);
  pid_t pid = -1;
  const auto inicio = Relogio::now();
  const int e = posix_spawn(&pid, caminho::kLeiauteCheque, &acoes, nullptr, argv.data(), environ);
  int status = -1;
  rusage uso{};
  if (e == 0) wait4(pid, &status, 0, &uso);
  const std::chrono::duration<double> medido = Relogio::now() - inicio;
  posix_spawn_file_actions_destroy(&acoes);
  std::filesystem::current_path(antes);
  if (e != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    (void)std::fprintf(stderr, "leiaute-cheque: status %d; erros em %s\n",
                       WIFEXITED(status) ? WEXITSTATUS(status) : -1, (pasta / "erros.txt").c_str());
    return {};
  }
  return {medido.count(), Microssegundos(uso)};
}

bool Abre(Simulador &sim) {
  sim.UsaComoCom(1);
  const int16_t r = ecf::ECFOpenSerial(1, kBaud, 10, 1, 1, u"serial");
  // The return value reports the failure; the message only names it, as far as stderr allows.
  if (r != 0) (void)std::fprintf(stderr, "ECFOpenSerial: %d\n", r);
  return r == 0;
}

// The unpaced round trip, `trocas` times after a warm-up: prints its median, p90 and maximum
// under `titulo`. Returns the exchanges not acknowledged.
int TrocasSemRitmo(const char *titulo, int trocas) {
  Simulador sim;
  if (!Abre(sim)) return trocas;
  int falhas = 0;
  for (int i = 0; i < 100; ++i) falhas += EnviaComando(Linha(i)) <= 0;  // warm-up
  std::vector<double> tempos;
  for (int i = 0; i < trocas; ++i) {
    const auto t0 = Relogio::now();
    falhas += EnviaComando(Linha(i)) <= 0;
    tempos.push_back(std::chrono::duration<double, std::micro>(Relogio::now() - t0).count());
  }
  std::sort(tempos.begin(), tempos.end());
  std::printf(
      "%s (%zu trocas): mediana %.1f us, p90 %.1f us, máx %.1f us (meta < 30 us numa máquina "
      "quieta)\n",
      titulo, tempos.size(), tempos[tempos.size() / 2], tempos[tempos.size() * 9 / 10],
      tempos.back());
  ecf::ECFCloseSerial();
  return falhas;
}

// The three measures, once. Returns the exchanges not acknowledged, plus one for a command
// line that did not end well.
int Mede() {
  int falhas = 0;
  double razaoTroca = 0;
  double cpuTroca = 0;  // this process's CPU per exchange, in microseconds
  {
    Simulador sim({"--baud", std::to_string(kBaud)});
    if (!Abre(sim)) return kLinhas;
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
    cpuTroca = cpu;
    std::sort(tempos.begin(), tempos.end());
    const double linha = TempoDeLinha();
    razaoTroca = medido.count() / linha;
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
    // The same load through the whole program: start-up, library lookup, file, exchanges,
    // progress, load log, exit.
    std::string modelo = (std::filesystem::temp_directory_path() / "bench-XXXXXX").string();
    if (mkdtemp(modelo.data()) == nullptr) return falhas + 1;
    const std::filesystem::path pasta = modelo;
    {
      std::ofstream leiaute(pasta / "LEIAUTE.TXT", std::ios::binary);
      for (int i = 0; i < kLinhas; ++i) {
        leiaute << Linha(i) << "\r\n";
      }
    }
    Simulador sim({"--baud", std::to_string(kBaud)});
    sim.UsaComoCom(1);
    const Execucao execucao = CargaPelaLinhaDeComando(pasta);
    const double medido = execucao.segundos;
    const double linha = TempoDeLinha();
    if (medido < 0) {
      ++falhas;
    } else {
      std::printf("linha de comando (leiaute-cheque --total, do início ao fim do processo):\n");
      std::printf(
          "  medido %.3f s, tempo de linha %.3f s, razão %.4f (meta <= 1.03); "
          "troca sozinha nesta execução: razão %.4f\n",
          medido, linha, medido / linha, razaoTroca);
      std::printf("  além da troca: %.1f ms no total, %.1f us por comando\n",
                  (medido / linha - razaoTroca) * linha * 1e3,
                  (medido / linha - razaoTroca) * linha * 1e6 / kLinhas);
      // CPU, unlike the clock, is not stretched by other processes waiting for their turn: the
      // program's own cost beyond the exchanges, start-up and exit included, spread over them.
      std::printf(
          "  CPU do programa: %.1f ms no total; além da troca (%.1f us cada): %.1f us por "
          "comando (razões: troca %.4f, linha de comando %.4f)\n",
          execucao.cpu / 1e3, cpuTroca, (execucao.cpu - cpuTroca * kLinhas) / kLinhas, razaoTroca,
          medido / linha);
    }
    std::filesystem::remove_all(pasta);
  }
  falhas += TrocasSemRitmo("uma troca sem ritmo de linha", 2000);
  return falhas;
}

}  // namespace

int main() {
  std::printf("=== como o sistema distribui os processos pelas CPUs\n");
  int falhas = Mede();
  // This process and the simulators it starts (which inherit the mask) on the CPU this process
  // is on now.
  cpu_set_t uma;
  CPU_ZERO(&uma);
  const int cpu = sched_getcpu();
  if (cpu >= 0) {
    CPU_SET(cpu, &uma);
    if (sched_setaffinity(0, sizeof uma, &uma) == 0) {
      std::printf("=== os processos numa só CPU (a %d)\n", cpu);
      falhas += Mede();
    }
  }
  // The exit status reports the failures; the message only counts them, as far as stderr allows.
  if (falhas != 0) (void)std::fprintf(stderr, "%d trocas sem confirmação\n", falhas);
  return falhas == 0 ? 0 : 1;
}
