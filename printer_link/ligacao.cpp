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

std::string UltimoErro() {
  return "código " + std::to_string(GetLastError());
}

Modulo Abre() {
  // The default search without the current directory.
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
