// One serial port as the stand-in uses it: opened by Com number at one of the five speeds, 8N1,
// no flow control, no modem-line handshake; every wait bounded by a deadline. The operations
// give the stand-in's result codes (quorvel.h), so that the library can hand them on as they
// are. One implementation per platform: porta_posix.cpp over termios and poll, porta_win.cpp
// over the Win32 communications API.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quorvel {

class PortaSerial {
 public:
  using Relogio = std::chrono::steady_clock;

  PortaSerial();
  ~PortaSerial();
  PortaSerial(const PortaSerial &) = delete;
  PortaSerial &operator=(const PortaSerial &) = delete;

  // Opens Com `numero` (COMn on Windows) at `velocidade` bit/s, noting the port's settings as
  // it found them; what waits on the line is left there (Descarta drops it before a frame).
  // QUORVEL_OK, or QUORVEL_VELOCIDADE_INVALIDA, QUORVEL_SEM_DISPOSITIVO,
  // QUORVEL_OCUPADO, QUORVEL_SEM_PERMISSAO or QUORVEL_NAO_SERIAL (the port is then closed).
  // An open port is closed first.
  int16_t Abre(int32_t numero, int32_t velocidade);
  // Puts back the settings Abre found (speed, framing, modes, timeouts), then closes: a port
  // only probed, or loaded, is left as the next program expects it.
  void Fecha();
  bool Aberta() const;

  // Writes every byte of `bytes` before `limite`: QUORVEL_OK; QUORVEL_ERRO_ES when the system
  // fails or the line takes no more within the bound; QUORVEL_DESLIGADO when the line is gone.
  int16_t Escreve(std::string_view bytes, Relogio::time_point limite);

  // Appends to `entrada` what arrives, returning as soon as some bytes came or at `limite`
  // with none (QUORVEL_OK either way); QUORVEL_ERRO_ES or QUORVEL_DESLIGADO on failure.
  int16_t Le(std::string &entrada, Relogio::time_point limite);

  // Escreve and Le on a closed port give QUORVEL_FECHADO.

  // Drops the bytes received and not yet read.
  void Descarta();

  // The system's reason for the failure of the last Abre, Escreve or Le, in UTF-8, for a trace
  // and the last open's account; "" when that call did not fail in a system call.
  std::string Causa() const;

  // The device that Com `numero` is ("COM1"; on POSIX /dev/ttyS0 or what QUORVEL_COM1 names).
  static std::string Dispositivo(int32_t numero);

 private:
  int16_t Falha(int16_t codigo);  // notes the system's error and gives `codigo`
  struct Anterior;                // the settings found at the open, one form per system
  std::unique_ptr<Anterior> anterior_;
#ifdef _WIN32
  void *handle_ = nullptr;  // a HANDLE; null when closed
  unsigned long erro_ = 0;  // GetLastError() of the last failure
#else
  int16_t Recebe(std::string &entrada);
  int fd_ = -1;
  int erro_ = 0;  // errno of the last failure
#endif
};

}  // namespace quorvel
