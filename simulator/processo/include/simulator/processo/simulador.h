// The simulated printer as a child process, for the tests and the benchmark: starts
// `simulador-ecf --pty --record FILE [options]`, and stops it when the object goes.
//
//   Simulador sim({"--fault", "silent"});   // throws std::runtime_error if it cannot start
//   sim.UsaComoCom(1);                      // QUORVEL_COM1 = the pty, for ECFOpenSerial(1, ...)
//   ... open port 1, send ...
//   EXPECT_EQ(sim.Linhas(), (std::vector<std::string>{"*38|001ABC"}));
//
// Link the CMake target `simulador_processo`: it brings this class, the path to the program
// (ProgramaDoSimulador), and makes the program build first. Every wait here is bounded; nothing
// sleeps.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace simulador {

// The path of this build's simulador-ecf.
const char *ProgramaDoSimulador();

class Simulador {
 public:
  // Starts the simulator with `opcoes` after "--pty --record <file in a fresh temporary
  // folder>", and waits at most `espera` for the pty path on its first line of output.
  explicit Simulador(std::vector<std::string> opcoes = {},
                     std::chrono::milliseconds espera = std::chrono::seconds(10),
                     const std::string &programa = ProgramaDoSimulador());
  // Stops it as Para() does, and removes the temporary folder.
  ~Simulador();
  Simulador(const Simulador &) = delete;
  Simulador &operator=(const Simulador &) = delete;

  // The pty's slave device, e.g. "/dev/pts/3".
  const std::string &Dispositivo() const { return dispositivo_; }
  // Sets QUORVEL_COM<porta> (1 to 5) in this process's environment to the pty, so that the
  // stand-in's ECFOpenSerial(porta, ...) opens it.
  void UsaComoCom(int porta) const;

  // The record file: one line per frame the simulator accepted, escaped as quorvel::Escapa
  // (quorvel/escapa.h) does. Complete for every frame whose answer has been read.
  std::string Registro() const;             // the whole file ("" before the first frame)
  std::vector<std::string> Linhas() const;  // its lines, without the '\n'

  // Sends SIGTERM and waits at most `espera` for the end (then SIGKILL). Gives the exit
  // status as waitpid reports it; -1 when already stopped. Safe to call more than once.
  int Para(std::chrono::milliseconds espera = std::chrono::seconds(10));

 private:
  std::string pasta_;
  std::string registro_;
  std::string dispositivo_;
  pid_t pid_ = -1;
  int saida_ = -1;  // the child's stdout: its end of file tells that it has ended
};

}  // namespace simulador
