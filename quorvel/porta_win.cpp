// The serial port over the Win32 communications API. Synchronous handles: every wait is a
// ReadFile or WriteFile bounded by the port's timeouts, set before each call from the deadline.
#include <windows.h>

#include <algorithm>
#include <string>

#include "quorvel.h"
#include "quorvel/porta_serial.h"
#include "quorvel/velocidade.h"

namespace quorvel {

namespace {

HANDLE Handle(void *h) {
  return static_cast<HANDLE>(h);
}

// Milliseconds left until `limite`, rounded up, within what a COMMTIMEOUTS field takes.
DWORD Resta(PortaSerial::Relogio::time_point limite) {
  const auto ms =
      std::chrono::ceil<std::chrono::milliseconds>(limite - PortaSerial::Relogio::now()).count();
  return static_cast<DWORD>(std::clamp<long long>(ms, 0, MAXDWORD - 1));
}

int16_t ErroAbertura(DWORD e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
      return QUORVEL_SEM_DISPOSITIVO;
    // A Com port is opened for exclusive use: one that another process holds is refused
    // with "access denied".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return QUORVEL_OCUPADO;
    default:
      return QUORVEL_NAO_SERIAL;
  }
}

int16_t ErroEs(DWORD e) {
  switch (e) {
    case ERROR_BROKEN_PIPE:
    case ERROR_HANDLE_EOF:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEV_NOT_EXIST:
      return QUORVEL_DESLIGADO;
    default:
      return QUORVEL_ERRO_ES;
  }
}

}  // namespace

struct PortaSerial::Anterior {
  DCB dcb{};
  COMMTIMEOUTS tempos{};
  bool guardado = false;  // both read at the open, so both can be put back
};

PortaSerial::PortaSerial() : anterior_(std::make_unique<Anterior>()) {}

PortaSerial::~PortaSerial() {
  Fecha();
}

std::string PortaSerial::Dispositivo(int32_t numero) {
  return "COM" + std::to_string(numero);
}

// The system's text in the system's language, as UTF-8, whatever the ANSI code page.
std::string PortaSerial::Causa() const {
  if (erro_ == 0) return "";
  wchar_t *texto = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, erro_, 0, reinterpret_cast<wchar_t *>(&texto), 0, nullptr);
  std::wstring largo(texto != nullptr ? texto : L"", texto != nullptr ? n : 0);
  if (texto != nullptr) LocalFree(texto);
  // Without its line end and final full stop: the text goes inside a sentence.
  while (!largo.empty() && (largo.back() == L'\n' || largo.back() == L'\r' ||
                            largo.back() == L' ' || largo.back() == L'.'))
    largo.pop_back();
  if (largo.empty()) return "erro " + std::to_string(erro_);
  const int tamanho = WideCharToMultiByte(CP_UTF8, 0, largo.data(), static_cast<int>(largo.size()),
                                          nullptr, 0, nullptr, nullptr);
  std::string r(static_cast<size_t>(std::max(tamanho, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, largo.data(), static_cast<int>(largo.size()), r.data(), tamanho,
                      nullptr, nullptr);
  return r;
}

int16_t PortaSerial::Falha(int16_t codigo) {
  erro_ = GetLastError();
  return codigo;
}

int16_t PortaSerial::Abre(int32_t numero, int32_t velocidade) {
  Fecha();
  erro_ = 0;
  if (!VelocidadeValida(velocidade)) return QUORVEL_VELOCIDADE_INVALIDA;
  // The \\.\ form reaches every Com number, not only COM1 to COM9.
  const std::wstring nome = L"\\\\.\\COM" + std::to_wstring(numero);
  HANDLE h = CreateFileW(nome.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    erro_ = GetLastError();
    return ErroAbertura(erro_);
  }

  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  bool certo = GetCommState(h, &dcb) != 0;
  // The settings as found, put back by Fecha.
  anterior_->dcb = dcb;
  anterior_->guardado = certo && GetCommTimeouts(h, &anterior_->tempos) != 0;
  if (certo) {
    dcb.BaudRate = static_cast<DWORD>(velocidade);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    // No flow control of either kind; DTR and RTS held up, never used as a handshake.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    certo = SetCommState(h, &dcb) != 0;
  }
  // A read returns what has arrived at once, or waits for the first byte at most the read
  // bound; Le narrows the bound to its deadline before each read.
  COMMTIMEOUTS t{MAXDWORD, MAXDWORD, QUORVEL_ESPERA_LEITURA_MS, 0, 0};
  certo = certo && SetCommTimeouts(h, &t) != 0;
  if (!certo) {
    const int16_t r = Falha(QUORVEL_NAO_SERIAL);
    CloseHandle(h);
    return r;
  }
  // Input waiting on the line is left there: a probe sends nothing, and a load drops it before
  // each frame (Descarta).
  PurgeComm(h, PURGE_TXABORT | PURGE_TXCLEAR);
  handle_ = h;
  return QUORVEL_OK;
}

void PortaSerial::Fecha() {
  if (handle_ == nullptr) return;
  if (anterior_->guardado) {
    SetCommState(Handle(handle_), &anterior_->dcb);
    SetCommTimeouts(Handle(handle_), &anterior_->tempos);
  }
  CloseHandle(Handle(handle_));
  handle_ = nullptr;
}

bool PortaSerial::Aberta() const {
  return handle_ != nullptr;
}

int16_t PortaSerial::Escreve(std::string_view bytes, Relogio::time_point limite) {
  erro_ = 0;
  if (handle_ == nullptr) return QUORVEL_FECHADO;
  while (!bytes.empty()) {
    const DWORD resta = Resta(limite);
    if (resta == 0) return QUORVEL_ERRO_ES;
    // A write that stops short of its bytes when the total timeout expires.
    COMMTIMEOUTS t{MAXDWORD, MAXDWORD, QUORVEL_ESPERA_LEITURA_MS, 0, resta};
    if (SetCommTimeouts(Handle(handle_), &t) == 0) return Falha(QUORVEL_ERRO_ES);
    const auto n = static_cast<DWORD>(std::min<size_t>(bytes.size(), MAXDWORD));
    DWORD escritos = 0;
    if (WriteFile(Handle(handle_), bytes.data(), n, &escritos, nullptr) == 0) {
      erro_ = GetLastError();
      return ErroEs(erro_);
    }
    if (escritos == 0) return QUORVEL_ERRO_ES;  // the line took nothing within the bound
    bytes.remove_prefix(escritos);
  }
  return QUORVEL_OK;
}

int16_t PortaSerial::Le(std::string &entrada, Relogio::time_point limite) {
  erro_ = 0;
  if (handle_ == nullptr) return QUORVEL_FECHADO;
  const DWORD resta = Resta(limite);
  // With MAXDWORD, MAXDWORD, N a read returns at the first byte or after N ms with none; with
  // MAXDWORD, 0, 0 at once with what is there.
  COMMTIMEOUTS t{MAXDWORD, resta == 0 ? 0 : MAXDWORD, resta, 0, 0};
  if (SetCommTimeouts(Handle(handle_), &t) == 0) return Falha(QUORVEL_ERRO_ES);
  char bloco[4096];
  DWORD lidos = 0;
  if (ReadFile(Handle(handle_), bloco, sizeof bloco, &lidos, nullptr) == 0) {
    erro_ = GetLastError();
    return ErroEs(erro_);
  }
  entrada.append(bloco, lidos);
  return QUORVEL_OK;
}

void PortaSerial::Descarta() {
  if (handle_ != nullptr) PurgeComm(Handle(handle_), PURGE_RXABORT | PURGE_RXCLEAR);
}

}  // namespace quorvel
