#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "anexa.h"
#include "loading/registro.h"
#include "printer_link/texto.h"

namespace carga::registro {

namespace {

[[noreturn]] void FalhaArquivo(const std::filesystem::path &caminho, const std::string &causa) {
  throw std::runtime_error(caminho.string() + ": " + causa);
}

[[noreturn]] void FalhaSistema(const std::filesystem::path &caminho, DWORD erro) {
  FalhaArquivo(caminho, std::system_category().message(static_cast<int>(erro)));
}

// Takes back the `escritos` bytes of a line cut short, when the file still ends at `fim`
// (nothing appended after them). The append-only handle cannot truncate, so a second one does.
void DesfazParcial(const std::filesystem::path &caminho, LONGLONG fim, DWORD escritos) {
  HANDLE h = CreateFileW(caminho.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER tamanho{};
  if (GetFileSizeEx(h, &tamanho) != 0 && tamanho.QuadPart == fim) {
    LARGE_INTEGER inicio{};
    inicio.QuadPart = fim - escritos;
    if (SetFilePointerEx(h, inicio, nullptr, FILE_BEGIN) != 0) SetEndOfFile(h);
  }
  CloseHandle(h);
}

}  // namespace

// The user's local application data, never roamed to other machines: the log is this one's.
std::filesystem::path CaminhoRegistro() {
  const wchar_t *local = _wgetenv(L"LOCALAPPDATA");
  if (local == nullptr || !std::filesystem::path(local).is_absolute())
    throw std::runtime_error("LOCALAPPDATA não indica uma pasta absoluta");
  return std::filesystem::path(local) / L"leiaute-cheque" / L"cargas.jsonl";
}

// Windows never kept a machine-wide log: each user's own under %LOCALAPPDATA% only.
std::filesystem::path CaminhoRegistroAnterior() {
  return {};
}

namespace {

// Whether the file at `caminho` holds bytes and its last one is not a line end: a line cut short
// by an earlier failure, which the next line must not be glued to.
bool TerminaSemQuebra(const std::filesystem::path &caminho) {
  HANDLE h = CreateFileW(caminho.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER tamanho{};
  char ultimo = '\n';
  DWORD lidos = 0;
  if (GetFileType(h) == FILE_TYPE_DISK && GetFileSizeEx(h, &tamanho) != 0 && tamanho.QuadPart > 0) {
    LARGE_INTEGER antes{};
    antes.QuadPart = tamanho.QuadPart - 1;
    if (SetFilePointerEx(h, antes, nullptr, FILE_BEGIN) == 0 ||
        ReadFile(h, &ultimo, 1, &lidos, nullptr) == 0 || lidos != 1)
      ultimo = '\n';
  }
  CloseHandle(h);
  return ultimo != '\n';
}

}  // namespace

void AnexaLinha(const std::filesystem::path &caminho, const std::string &linha) {
  std::error_code erroPasta;
  std::filesystem::create_directories(caminho.parent_path(), erroPasta);
  if (erroPasta) FalhaArquivo(caminho.parent_path(), erroPasta.message());
  // A handle opened for appending only: the system puts every write at the end of the file, so
  // two programs appending at once each land a whole line, as with O_APPEND.
  HANDLE h = CreateFileW(caminho.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) FalhaSistema(caminho, GetLastError());
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    FalhaArquivo(caminho, "não é um arquivo comum");
  }
  const std::string texto = TerminaSemQuebra(caminho) ? '\n' + linha : linha;
  DWORD escritos = 0;
  const BOOL ok = WriteFile(h, texto.data(), static_cast<DWORD>(texto.size()), &escritos, nullptr);
  const DWORD erro = GetLastError();
  LARGE_INTEGER fim{};
  const bool temFim = GetFileSizeEx(h, &fim) != 0;
  CloseHandle(h);
  if (escritos > 0 && escritos < texto.size() && temFim)
    DesfazParcial(caminho, fim.QuadPart, escritos);
  if (ok == 0) FalhaSistema(caminho, erro);
  if (escritos != texto.size())
    FalhaArquivo(caminho, "linha não gravada: " + std::generic_category().message(ENOSPC));
}

bool TempoLocal(std::time_t instante, std::tm &local, long &desvioMinutos) {
  if (localtime_s(&local, &instante) != 0) return false;
  // The local fields read as UTC, less the instant: the offset, summer time included.
  std::tm copia = local;
  desvioMinutos = static_cast<long>(_mkgmtime(&copia) - instante) / 60;
  return true;
}

std::string NomeMaquina() {
  wchar_t nome[256] = {};
  DWORD n = sizeof nome / sizeof nome[0];
  if (GetComputerNameExW(ComputerNameDnsHostname, nome, &n) == 0) return "";
  return ecf::Utf8(std::wstring_view(nome, n));
}

bool LeArquivoComum(const std::filesystem::path &caminho, uintmax_t limite, std::string &bytes) {
  HANDLE h = CreateFileW(caminho.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool certo = GetFileType(h) == FILE_TYPE_DISK;
  bytes.clear();
  char bloco[8192];
  while (certo) {
    DWORD lidos = 0;
    if (ReadFile(h, bloco, sizeof bloco, &lidos, nullptr) == 0) {
      certo = false;
      break;
    }
    if (lidos == 0) break;
    bytes.append(bloco, lidos);
    certo = bytes.size() <= limite;
  }
  CloseHandle(h);
  return certo;
}

std::FILE *AbreParaLer(const std::filesystem::path &caminho) {
  std::FILE *f = _wfopen(caminho.c_str(), L"rb");
  if (f != nullptr) return f;
  const DWORD erro = GetLastError();
  if (erro == ERROR_FILE_NOT_FOUND || erro == ERROR_PATH_NOT_FOUND) return nullptr;
  FalhaSistema(caminho, erro);
}

uintmax_t TamanhoAberto(std::FILE *f, const std::filesystem::path &caminho) {
  struct _stat64 st {};
  if (_fstat64(_fileno(f), &st) != 0) FalhaArquivo(caminho, std::generic_category().message(errno));
  return static_cast<uintmax_t>(st.st_size);
}

void LeEm(std::FILE *f, const std::filesystem::path &caminho, uintmax_t posicao, char *destino,
          size_t tamanho) {
  if (_fseeki64(f, static_cast<__int64>(posicao), SEEK_SET) != 0 ||
      std::fread(destino, 1, tamanho, f) != tamanho)
    FalhaArquivo(caminho, std::generic_category().message(EIO));
}

}  // namespace carga::registro
