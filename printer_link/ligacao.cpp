#include "printer_link/ligacao.h"

#include <stdexcept>

#include "printer_link/texto8.h"
#include "quorvel.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace ecf {

namespace {

#ifdef _WIN32
using Modulo = HMODULE;

// The loader's reason for the last failure, in the system's language, as UTF-8 (the texts of
// the messages this code builds).
std::string UltimoErro() {
  const DWORD codigo = GetLastError();
  wchar_t *texto = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, codigo, 0, reinterpret_cast<wchar_t *>(&texto), 0, nullptr);
  std::wstring motivo(texto != nullptr ? texto : L"", n);
  if (texto != nullptr) LocalFree(texto);
  while (!motivo.empty() && (motivo.back() == L'\n' || motivo.back() == L'\r' ||
                             motivo.back() == L' ' || motivo.back() == L'.'))
    motivo.pop_back();
  std::string utf8;
  if (!motivo.empty()) {
    const int tamanho = WideCharToMultiByte(
        CP_UTF8, 0, motivo.data(), static_cast<int>(motivo.size()), nullptr, 0, nullptr, nullptr);
    utf8.resize(static_cast<size_t>(tamanho));
    WideCharToMultiByte(CP_UTF8, 0, motivo.data(), static_cast<int>(motivo.size()), utf8.data(),
                        tamanho, nullptr, nullptr);
  }
  const std::string numero = "código " + std::to_string(codigo);
  return utf8.empty() ? numero : numero + ": " + utf8;
}

// The program's own folder and the system's, never the current directory (which the plain
// LoadLibrary search includes).
Modulo Abre() {
  return LoadLibraryExW(L"Quorvel.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}
void *Simbolo(Modulo m, const char *nome) {
  return reinterpret_cast<void *>(GetProcAddress(m, nome));
}
#else
using Modulo = void *;

std::string UltimoErro() {
  const char *e = dlerror();
  return e != nullptr ? e : "motivo desconhecido";
}

// dlopen by bare name searches LD_LIBRARY_PATH, the RUNPATH of the object that calls it (this
// code is linked into the executable, whose RUNPATH is $ORIGIN/../lib/leiaute-cheque) and the
// system's folders; the current directory is not among them.
Modulo Abre() {
  return dlopen(NomeBiblioteca(), RTLD_NOW | RTLD_LOCAL);
}
void *Simbolo(Modulo m, const char *nome) {
  dlerror();
  return dlsym(m, nome);
}
#endif

Modulo biblioteca = nullptr;

Modulo Biblioteca() {
  if (biblioteca == nullptr) {
    biblioteca = Abre();
    if (biblioteca == nullptr)
      throw std::runtime_error(std::string("Biblioteca de comunicação com o ECF não encontrada: ") +
                               NomeBiblioteca() + " (" + UltimoErro() + ")");
  }
  return biblioteca;
}

// Resolves `nome` once; a failed lookup leaves `endereco` empty so that the next call retries.
template <typename F>
F Funcao(F &endereco, const char *nome) {
  if (endereco == nullptr) {
    Modulo m = Biblioteca();
    void *p = Simbolo(m, nome);
    if (p == nullptr)
      throw std::runtime_error(std::string("Função ") + nome + " não encontrada em " +
                               NomeBiblioteca() + " (" + UltimoErro() + ")");
    endereco = reinterpret_cast<F>(p);
  }
  return endereco;
}

ECFOpenSerial_t abre = nullptr;
ECFCloseSerial_t fecha = nullptr;
ECFWriteSerial_t escreve = nullptr;
ECFReadSerial_t le = nullptr;

}  // namespace

const char *NomeBiblioteca() {
#if defined(_WIN32)
  return "Quorvel.dll";
#elif defined(__APPLE__)
  return "libQuorvel.dylib";
#else
  return "libQuorvel.so";
#endif
}

int16_t ECFOpenSerial(int32_t porta, int32_t velocidade, int32_t p3, int32_t p4, int32_t p5,
                      const std::u16string &tipo) {
  auto f = Funcao(abre, "ECFOpenSerial");
  return f(porta, velocidade, p3, p4, p5, ParaTexto8(tipo).c_str());
}

int16_t ECFCloseSerial() {
  return Funcao(fecha, "ECFCloseSerial")();
}

int16_t ECFWriteSerial(const std::u16string &quadro, int16_t tamanho, const std::u16string &tipo) {
  auto f = Funcao(escreve, "ECFWriteSerial");
  return f(ParaTexto8(quadro).c_str(), tamanho, ParaTexto8(tipo).c_str());
}

int16_t ECFReadSerial(std::u16string &resposta, int32_t tamanho, const std::u16string &tipo) {
  auto f = Funcao(le, "ECFReadSerial");
  std::string bytes = ParaTexto8(resposta);
  // Never lend the library fewer bytes than it is told it may write.
  if (tamanho > 0 && bytes.size() < static_cast<size_t>(tamanho))
    bytes.resize(static_cast<size_t>(tamanho), '\0');
  const int16_t r = f(bytes.data(), tamanho, ParaTexto8(tipo).c_str());
  resposta = DeTexto8(bytes);
  return r;
}

}  // namespace ecf
