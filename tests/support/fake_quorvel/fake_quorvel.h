// Test-only fake of the printer-link library: a real shared library named like the real one,
// found through the real lookup, that records every call and returns scripted results.
//
// For a program run as a child process, the environment does the same:
//   FAKE_QUORVEL_REGISTRO=FILE     appends every call to FILE as one line (see LeRegistro)
//   FAKE_QUORVEL_RESULTADOS=LIST   queues results, e.g. "ECFOpenSerial=-3;ECFReadSerial=0,0"
//   FAKE_QUORVEL_REPASSA=PATH      passes every call on to the library at PATH (absolute) and
//                                  gives its result, so the calls to a real one are recorded
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdint>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fake {

struct Chamada {
  std::string funcao;  // "ECFOpenSerial", "ECFCloseSerial", "ECFWriteSerial", "ECFReadSerial"
  std::vector<int32_t> numeros;  // open: porta, velocidade, p3, p4, p5; write and read: tamanho
  std::string bytes;             // write: the frame's first `tamanho` bytes; read: the whole
                                 // buffer as the read received it (`tamanho` bytes)
  bool zeroDepois = false;       // write: a zero byte follows those bytes
  std::string tipo;              // the type text
};

struct Estado {
  std::vector<Chamada> chamadas;
  // Results for the next calls of each function, in order. When a queue is empty the default
  // holds: open 0, close 0, write `tamanho`, read 1.
  std::map<std::string, std::deque<int16_t>> resultados;
  // Bytes that the next reads copy to the start of the buffer (at most `tamanho`), in order;
  // a read with no entry left writes nothing.
  std::deque<std::string> respostas;

  void Reinicia() {
    chamadas.clear();
    resultados.clear();
    respostas.clear();
  }
  std::vector<Chamada> De(const std::string &funcao) const {
    std::vector<Chamada> r;
    for (const auto &c : chamadas)
      if (c.funcao == funcao) r.push_back(c);
    return r;
  }
};

// The calls that FAKE_QUORVEL_REGISTRO wrote to `arquivo`, in order; bytes stay escaped.
inline std::vector<Chamada> LeRegistro(const std::string &arquivo) {
  std::vector<Chamada> r;
  std::ifstream f(arquivo);
  std::string linha;
  while (std::getline(f, linha)) {
    std::stringstream campos(linha);
    Chamada c;
    std::string numeros;
    std::getline(campos, c.funcao, '\t');
    std::getline(campos, numeros, '\t');
    std::getline(campos, c.bytes, '\t');
    std::getline(campos, c.tipo, '\t');
    std::stringstream lista(numeros);
    std::string n;
    while (std::getline(lista, n, ',')) c.numeros.push_back(std::stoi(n));
    r.push_back(std::move(c));
  }
  return r;
}

#ifdef _WIN32
// Whether the library is loaded in this process (never loads it).
inline bool Carregada() {
  return GetModuleHandleW(L"Quorvel.dll") != nullptr;
}

// The fake's state; loads the fake (through the same search as the program) if needed.
inline Estado &Fake() {
  HMODULE h = LoadLibraryExW(L"Quorvel.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (h == nullptr)
    throw std::runtime_error("fake library: error " + std::to_string(GetLastError()));
  auto estado = reinterpret_cast<Estado *(*)()>(
      reinterpret_cast<void *>(GetProcAddress(h, "fake_quorvel_estado")));
  if (estado == nullptr) throw std::runtime_error("Quorvel.dll found is not the fake");
  return *estado();
}
#else
// Whether the library is loaded in this process (never loads it).
inline bool Carregada() {
  void *h = dlopen("libQuorvel.so", RTLD_NOW | RTLD_NOLOAD);
  if (h != nullptr) dlclose(h);
  return h != nullptr;
}

// The fake's state; loads the fake (through the same search as the program) if needed.
inline Estado &Fake() {
  void *h = dlopen("libQuorvel.so", RTLD_NOW);
  if (h == nullptr) throw std::runtime_error(std::string("fake library: ") + dlerror());
  auto estado = reinterpret_cast<Estado *(*)()>(dlsym(h, "fake_quorvel_estado"));
  if (estado == nullptr) throw std::runtime_error("libQuorvel.so found is not the fake");
  return *estado();
}

#endif

}  // namespace fake
