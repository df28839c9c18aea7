// Built four times: complete, without ECFReadSerial (FAKE_SEM_READ), without ECFWriteSerial
// (FAKE_SEM_WRITE), and complete but talking on standard output (FAKE_FALA).
#include "tests/support/fake_quorvel/fake_quorvel.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "quorvel.h"
#include "quorvel/escapa.h"

namespace {

fake::Estado estado;

// A program run as a child process cannot be asked for `estado`, so three variables make the
// fake usable from outside (see fake_quorvel.h): FAKE_QUORVEL_REGISTRO, FAKE_QUORVEL_RESULTADOS
// and FAKE_QUORVEL_REPASSA.
const char *Ambiente(const char *nome) {
  const char *v = std::getenv(nome);
  return v != nullptr && *v != '\0' ? v : nullptr;
}

// "ECFOpenSerial=-3;ECFReadSerial=0,0,1" queued once, before the first call.
void LeResultadosDoAmbiente() {
  static bool lidos = false;
  if (lidos) return;
  lidos = true;
  const char *texto = Ambiente("FAKE_QUORVEL_RESULTADOS");
  if (texto == nullptr) return;
  std::stringstream lista(texto);
  std::string item;
  while (std::getline(lista, item, ';')) {
    const auto igual = item.find('=');
    if (igual == std::string::npos) continue;
    std::stringstream valores(item.substr(igual + 1));
    std::string v;
    while (std::getline(valores, v, ','))
      estado.resultados[item.substr(0, igual)].push_back(static_cast<int16_t>(std::stoi(v)));
  }
}

// Appends the call as one line: funcao, numbers (comma-separated), bytes, tipo, separated by
// tabs; bytes outside 0x20..0x7E and backslash as \xHH.
void RegistraNoArquivo(const fake::Chamada &c) {
  const char *caminho = Ambiente("FAKE_QUORVEL_REGISTRO");
  if (caminho == nullptr) return;
  std::string linha = c.funcao + '\t';
  for (size_t i = 0; i < c.numeros.size(); ++i)
    linha += (i > 0 ? "," : "") + std::to_string(c.numeros[i]);
  linha += '\t' + quorvel::Escapa(c.bytes) + '\t' + c.tipo + '\n';
#ifdef _WIN32
  HANDLE h = CreateFileA(caminho, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) std::abort();  // a test that asked for a record must not lose it
  DWORD escritos = 0;
  const bool inteira =
      WriteFile(h, linha.data(), static_cast<DWORD>(linha.size()), &escritos, nullptr) != 0 &&
      escritos == linha.size();
  CloseHandle(h);
#else
  const int fd = open(caminho, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();  // a test that asked for a record must not silently lose it
  const bool inteira = write(fd, linha.data(), linha.size()) == static_cast<ssize_t>(linha.size());
  close(fd);
#endif
  if (!inteira) std::abort();
}

// As some vendors' libraries do, the FAKE_FALA build prints on standard output when it loads
// and at every call: through stdio's buffer, left unflushed, and straight to descriptor 1.
void Fala([[maybe_unused]] const std::string &funcao) {
#ifdef FAKE_FALA
  std::printf("fake (stdio): %s\n", funcao.c_str());
  const std::string direto = "fake (descritor 1): " + funcao + "\n";
  // A test that asked for the talk must be able to see it.
#ifdef _WIN32
  if (_write(1, direto.data(), static_cast<unsigned>(direto.size())) !=
      static_cast<int>(direto.size()))
    std::abort();
#else
  if (write(1, direto.data(), direto.size()) != static_cast<ssize_t>(direto.size())) std::abort();
#endif
#endif
}

#ifdef FAKE_FALA
const bool falouAoCarregar = (Fala("carregada"), true);
#endif

void Registra(fake::Chamada c) {
  Fala(c.funcao);
  LeResultadosDoAmbiente();
  RegistraNoArquivo(c);
  estado.chamadas.push_back(std::move(c));
}

// The library that calls are passed on to (FAKE_QUORVEL_REPASSA, an absolute path), so that
// a test can watch a program's calls to the real stand-in; nullptr when none.
#ifdef _WIN32
HMODULE Repassa() {
  static HMODULE biblioteca = [] {
    const char *caminho = Ambiente("FAKE_QUORVEL_REPASSA");
    if (caminho == nullptr) return static_cast<HMODULE>(nullptr);
    HMODULE h = LoadLibraryA(caminho);
    if (h == nullptr) std::abort();
    return h;
  }();
  return biblioteca;
}

template <typename F>
F *Real(const char *nome) {
  HMODULE h = Repassa();
  if (h == nullptr) return nullptr;
  auto *f = reinterpret_cast<F *>(reinterpret_cast<void *>(GetProcAddress(h, nome)));
#else
void *Repassa() {
  static void *biblioteca = [] {
    const char *caminho = Ambiente("FAKE_QUORVEL_REPASSA");
    if (caminho == nullptr) return static_cast<void *>(nullptr);
    void *h = dlopen(caminho, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) std::abort();
    return h;
  }();
  return biblioteca;
}

template <typename F>
F *Real(const char *nome) {
  void *h = Repassa();
  if (h == nullptr) return nullptr;
  auto *f = reinterpret_cast<F *>(dlsym(h, nome));
#endif
  if (f == nullptr) std::abort();
  return f;
}

int16_t Proximo(const std::string &funcao, int16_t padrao) {
  auto &fila = estado.resultados[funcao];
  if (fila.empty()) return padrao;
  int16_t r = fila.front();
  fila.pop_front();
  return r;
}

}  // namespace

extern "C" QUORVEL_API fake::Estado *fake_quorvel_estado() {
  return &estado;
}

extern "C" {

QUORVEL_API int16_t QUORVEL_CALL ECFOpenSerial(int32_t porta, int32_t velocidade, int32_t p3,
                                               int32_t p4, int32_t p5, const char *tipo) {
  Registra({"ECFOpenSerial", {porta, velocidade, p3, p4, p5}, {}, false, tipo});
  if (auto *real = Real<decltype(ECFOpenSerial)>("ECFOpenSerial"))
    return real(porta, velocidade, p3, p4, p5, tipo);
  return Proximo("ECFOpenSerial", 0);
}

QUORVEL_API int16_t QUORVEL_CALL ECFCloseSerial(void) {
  Registra({"ECFCloseSerial", {}, {}, false, {}});
  if (auto *real = Real<decltype(ECFCloseSerial)>("ECFCloseSerial")) return real();
  return Proximo("ECFCloseSerial", 0);
}

#ifndef FAKE_SEM_WRITE
QUORVEL_API int16_t QUORVEL_CALL ECFWriteSerial(const char *quadro, int16_t tamanho,
                                                const char *tipo) {
  const size_t n = tamanho > 0 ? static_cast<size_t>(tamanho) : 0;
  Registra({"ECFWriteSerial", {tamanho}, std::string(quadro, n), quadro[n] == '\0', tipo});
  if (auto *real = Real<decltype(ECFWriteSerial)>("ECFWriteSerial"))
    return real(quadro, tamanho, tipo);
  return Proximo("ECFWriteSerial", tamanho);
}
#endif

#ifndef FAKE_SEM_READ
QUORVEL_API int16_t QUORVEL_CALL ECFReadSerial(char *resposta, int32_t tamanho, const char *tipo) {
  const size_t n = tamanho > 0 ? static_cast<size_t>(tamanho) : 0;
  Registra({"ECFReadSerial", {tamanho}, std::string(resposta, n), false, tipo});
  if (auto *real = Real<decltype(ECFReadSerial)>("ECFReadSerial"))
    return real(resposta, tamanho, tipo);
  if (!estado.respostas.empty()) {
    const std::string r = estado.respostas.front();
    estado.respostas.pop_front();
    std::copy_n(r.data(), std::min(r.size(), n), resposta);  // a byte buffer: no terminator
  }
  return Proximo("ECFReadSerial", 1);
}
#endif

}  // extern "C"
