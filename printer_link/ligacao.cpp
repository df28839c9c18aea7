#include "printer_link/ligacao.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "printer_link/texto.h"
#include "quorvel.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#endif

namespace ecf {

namespace {

const std::string kSemBiblioteca = "Biblioteca de comunicação com o ECF não encontrada: ";

// QUORVEL_DEBUG set (and not "0"), as the stand-in reads it for its own trace.
bool Rastreando() {
  const char *v = std::getenv("QUORVEL_DEBUG");
  return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

// How many SaidaDaBiblioteca live: while any does, the redirection is theirs.
int saidaCompartilhada = 0;

#ifdef _WIN32
using Modulo = HMODULE;

std::string Utf8(const std::wstring &texto) {
  std::string utf8;
  if (texto.empty()) return utf8;
  const int tamanho = WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()),
                                          nullptr, 0, nullptr, nullptr);
  utf8.resize(static_cast<size_t>(tamanho));
  WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), utf8.data(),
                      tamanho, nullptr, nullptr);
  return utf8;
}

// The system's text for `codigo`, in the system's language, as UTF-8 (the texts of the
// messages this code builds). Its inserts are not filled in by the system (a text may have
// more than the caller knows of): "%1", the file, becomes `arquivo`, any other is dropped.
std::string MotivoSistema(DWORD codigo, const std::wstring &arquivo = L"Quorvel.dll") {
  wchar_t *texto = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, codigo, 0, reinterpret_cast<wchar_t *>(&texto), 0, nullptr);
  const std::wstring cru(texto != nullptr ? texto : L"", n);
  if (texto != nullptr) LocalFree(texto);
  std::wstring motivo;
  for (size_t i = 0; i < cru.size(); ++i) {
    if (cru[i] == L'%' && i + 1 < cru.size() && cru[i + 1] >= L'1' && cru[i + 1] <= L'9') {
      if (cru[i + 1] == L'1') motivo += arquivo;
      ++i;
      while (i + 1 < cru.size() && cru[i + 1] >= L'0' && cru[i + 1] <= L'9') ++i;
      continue;
    }
    motivo += cru[i];
  }
  while (!motivo.empty() && (motivo.back() == L'\n' || motivo.back() == L'\r' ||
                             motivo.back() == L' ' || motivo.back() == L'.'))
    motivo.pop_back();
  const std::string utf8 = Utf8(motivo);
  const std::string numero = "código " + std::to_string(codigo);
  return utf8.empty() ? numero : numero + ": " + utf8;
}

std::string UltimoErro() {
  return MotivoSistema(GetLastError());
}

// The full name of a file of this process's, or of the program itself when `m` is null.
std::wstring NomeModulo(Modulo m) {
  std::wstring nome(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(m, nome.data(), static_cast<DWORD>(nome.size()));
    if (n == 0) return {};
    if (n < nome.size()) {
      nome.resize(n);
      return nome;
    }
    nome.resize(nome.size() * 2);
  }
}

// The program's folder, where the lookup tries first, without its final separator.
std::wstring PastaDoPrograma() {
  std::wstring pasta = NomeModulo(nullptr);
  pasta.erase(std::min(pasta.find_last_of(L"\\/"), pasta.size()));
  return pasta;
}

// The program file's own name (leiaute-cheque.exe, or .com in a console).
std::wstring NomeDoPrograma() {
  const std::wstring nome = NomeModulo(nullptr);
  return nome.substr(std::min(nome.find_last_of(L"\\/") + 1, nome.size()));
}

// The machine a Windows program file is built for, from its PE header: 0 when the file is not a
// Windows program file at all (no "MZ", no "PE\0\0" where the header says).
WORD MaquinaDoArquivo(const std::wstring &caminho) {
  HANDLE f = CreateFileW(caminho.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 0;
  unsigned char cabecalho[4096] = {};
  DWORD lidos = 0;
  const BOOL ok = ReadFile(f, cabecalho, sizeof cabecalho, &lidos, nullptr);
  CloseHandle(f);
  if (!ok || lidos < 0x40 || cabecalho[0] != 'M' || cabecalho[1] != 'Z') return 0;
  const uint32_t pe = cabecalho[0x3C] | cabecalho[0x3D] << 8 | cabecalho[0x3E] << 16 |
                      static_cast<uint32_t>(cabecalho[0x3F]) << 24;
  if (pe > lidos - 6 || std::memcmp(cabecalho + pe, "PE\0\0", 4) != 0) return 0;
  return static_cast<WORD>(cabecalho[pe + 4] | cabecalho[pe + 5] << 8);
}

// A machine as the operator knows it from the maker's downloads.
std::string NomeDaMaquina(WORD maquina) {
  switch (maquina) {
    case IMAGE_FILE_MACHINE_I386:
      return "x86 (32 bits)";
    case IMAGE_FILE_MACHINE_AMD64:
      return "x64 (64 bits)";
    case 0xAA64:  // IMAGE_FILE_MACHINE_ARM64
      return "ARM64 (64 bits)";
    case IMAGE_FILE_MACHINE_ARMNT:
      return "ARM (32 bits)";
    default: {
      char hex[8];
      static_cast<void>(std::snprintf(hex, sizeof hex, "%04X", maquina));
      return std::string("máquina 0x") + hex;
    }
  }
}

// What to say when the loader finds a Quorvel.dll that is not a program file for this
// process: the file beside the program is read to tell a file that is no Windows library at all
// from a library of another machine (a 64-bit program loads only 64-bit libraries, a 32-bit one
// only 32-bit libraries).
std::string FormatoErrado(DWORD codigo) {
  constexpr int kBits = sizeof(void *) * 8;
  constexpr int kOutros = kBits == 64 ? 32 : 64;
  constexpr WORD kEsta = kBits == 64 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386;
  constexpr WORD kOutra = kBits == 64 ? IMAGE_FILE_MACHINE_I386 : IMAGE_FILE_MACHINE_AMD64;
  const std::wstring aoLado = PastaDoPrograma() + L"\\Quorvel.dll";
  const bool estaAoLado = GetFileAttributesW(aoLado.c_str()) != INVALID_FILE_ATTRIBUTES;
  const std::wstring arquivo = estaAoLado ? aoLado : L"Quorvel.dll";
  const std::string inicio =
      "Não foi possível carregar a biblioteca de comunicação com o ECF " + Utf8(arquivo) + ": ";
  const std::string motivo = MotivoSistema(codigo, arquivo);
  const WORD maquina = estaAoLado ? MaquinaDoArquivo(aoLado) : kOutra;
  if (maquina == 0)
    return inicio + "não é uma biblioteca do Windows (" + motivo +
           "). Ponha no lugar dela a Quorvel.dll do fabricante do ECF, ou reinstale o "
           "leiaute-cheque para ter de volta a que o acompanha.";
  const std::string comoEste = "não é uma biblioteca de " + std::to_string(kBits) + " bits, como " +
                               "este programa (" + NomeDaMaquina(kEsta) + "), e sim " +
                               (maquina == kEsta ? "danificada" : "de " + NomeDaMaquina(maquina)) +
                               " (" + motivo + "). ";
  const std::string pecaAoFabricante = "peça ao fabricante a Quorvel.dll de " +
                                       std::to_string(kBits) + " bits (" + NomeDaMaquina(kEsta) +
                                       ").";
  if (maquina != kOutra) return inicio + comoEste + "Para este programa, " + pecaAoFabricante;
  return inicio + comoEste + "Um programa de " + std::to_string(kBits) +
         " bits só carrega uma Quorvel.dll de " + std::to_string(kBits) +
         " bits: para uma Quorvel.dll de " + std::to_string(kOutros) +
         " bits, instale a versão de " + std::to_string(kOutros) + " bits do leiaute-cheque; ou " +
         pecaAoFabricante;
}

// The program's own folder and the system's, never the current directory (which the plain
// LoadLibrary search includes). Throws with the loader's reason and, when the file is missing,
// the folder it belongs in.
Modulo Abre() {
  Modulo m = LoadLibraryExW(L"Quorvel.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (m != nullptr) return m;
  const DWORD codigo = GetLastError();
  if (codigo == ERROR_BAD_EXE_FORMAT) throw std::runtime_error(FormatoErrado(codigo));
  throw std::runtime_error(kSemBiblioteca + "Quorvel.dll (" + MotivoSistema(codigo) +
                           "). Coloque a Quorvel.dll na pasta do programa, ao lado de " +
                           Utf8(NomeDoPrograma()) + " (" + Utf8(PastaDoPrograma()) + ").");
}

std::string Caminho(Modulo m) {
  return Utf8(NomeModulo(m));
}

void *Simbolo(Modulo m, const char *nome) {
  return reinterpret_cast<void *>(GetProcAddress(m, nome));
}

// While it lives, standard output is standard error: for the process's handle (which a
// library with a C runtime of its own binds its stdout to when it loads, and which WriteFile
// callers ask for) and for the C runtime's descriptor 1 that the program shares with a library
// built on the same runtime. Everything returns as it was at the end.
class SaidaParaErros {
 public:
  SaidaParaErros() {
    if (saidaCompartilhada > 0) return;  // a SaidaDaBiblioteca did it already
    ativa_ = true;
    std::cout.flush();
    std::fflush(stdout);  // the program's own pending output goes where it belongs
    antes_ = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
    salva_ = _dup(1);
    if (salva_ >= 0 && _dup2(2, 1) != 0) {
      _close(salva_);
      salva_ = -1;
    }
  }
  ~SaidaParaErros() {
    if (!ativa_) return;
    std::fflush(stdout);  // what the library left in the buffer goes to standard error too
    if (salva_ >= 0) {
      _dup2(salva_, 1);
      _close(salva_);
    }
    SetStdHandle(STD_OUTPUT_HANDLE, antes_);
  }
  SaidaParaErros(const SaidaParaErros &) = delete;
  SaidaParaErros &operator=(const SaidaParaErros &) = delete;

 private:
  bool ativa_ = false;
  HANDLE antes_ = nullptr;
  int salva_ = -1;
};
#else
using Modulo = void *;

std::string UltimoErro() {
  const char *e = dlerror();
  return e != nullptr ? e : "motivo desconhecido";
}

// Reads `arquivo` unless it was read already (told by device and inode, so that two names of
// one file count once), and the files that it includes, depth first.
void LeConf(const std::string &arquivo, std::set<std::pair<dev_t, ino_t>> &lidos,
            std::vector<std::string> &pastas) {
  struct stat st {};
  // Only a regular file: a FIFO would block the open until some writer came.
  if (stat(arquivo.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (!lidos.emplace(st.st_dev, st.st_ino).second) return;
  std::ifstream conf(arquivo);
  std::string linha;
  while (std::getline(conf, linha)) {
    linha.erase(std::min(linha.find('#'), linha.size()));
    const auto ini = linha.find_first_not_of(" \t");
    if (ini == std::string::npos) continue;
    linha = linha.substr(ini, linha.find_last_not_of(" \t") - ini + 1);
    constexpr std::string_view kInclude = "include";
    if (linha.starts_with(kInclude) && linha.size() > kInclude.size() &&
        (linha[kInclude.size()] == ' ' || linha[kInclude.size()] == '\t')) {
      std::string padrao = linha.substr(linha.find_first_not_of(" \t", kInclude.size()));
      if (padrao.front() != '/')
        padrao.insert(0, std::filesystem::path(arquivo).parent_path().string() + "/");
      glob_t achados{};
      if (glob(padrao.c_str(), 0, nullptr, &achados) == 0)
        for (size_t i = 0; i < achados.gl_pathc; ++i) LeConf(achados.gl_pathv[i], lidos, pastas);
      globfree(&achados);
    } else if (linha.front() == '/') {
      pastas.push_back(linha);
    }
  }
}

// Where the library is looked for, in order. Never the current directory: an empty or relative
// entry of LD_LIBRARY_PATH, which the loader would read as the current directory or a folder
// in it, is skipped, and the search is ours, so dlopen only ever gets an absolute path.
std::vector<std::string> PastasBusca() {
  std::vector<std::string> pastas;
  if (const char *lista = std::getenv("LD_LIBRARY_PATH"); lista != nullptr) {
    std::string_view resto = lista;
    for (;;) {
      const auto fim = resto.find(':');
      const std::string_view entrada = resto.substr(0, fim);
      if (entrada.starts_with('/')) pastas.emplace_back(entrada);
      if (fim == std::string_view::npos) break;
      resto.remove_prefix(fim + 1);
    }
  }
  // The program's private folder, the same in the build tree and once installed.
  std::error_code erro;
  const auto programa = std::filesystem::read_symlink("/proc/self/exe", erro);
  if (!erro)
    pastas.push_back(
        (programa.parent_path() / ".." / "lib" / "leiaute-cheque").lexically_normal().string());
  // The system's folders: those of ld.so.conf (the loader's cache is not read), then the
  // loader's own defaults.
  for (auto &p : PastasLdSoConf("/etc/ld.so.conf")) pastas.push_back(std::move(p));
#ifdef LEIAUTE_MULTIARCH
  pastas.emplace_back("/lib/" LEIAUTE_MULTIARCH);
  pastas.emplace_back("/usr/lib/" LEIAUTE_MULTIARCH);
#endif
  pastas.emplace_back("/lib");
  pastas.emplace_back("/usr/lib");

  std::vector<std::string> unicas;
  for (auto &p : pastas) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (std::find(unicas.begin(), unicas.end(), p) == unicas.end()) unicas.push_back(p);
  }
  return unicas;
}

// While it lives, the process's standard output (descriptor 1, which the library's stdio and
// any direct write of its reach) is its standard error; the program's own is kept on a saved
// descriptor and put back at the end. Done around each call into the library rather than once
// for good, so that the program's own writes need no special stream: the program runs the
// library on its one thread, between its own writes. A thread that the library left running
// and that prints between calls would still reach the program's standard output.
class SaidaParaErros {
 public:
  SaidaParaErros() {
    if (saidaCompartilhada > 0) return;  // a SaidaDaBiblioteca did it already
    std::cout.flush();
    static_cast<void>(
        std::fflush(stdout));  // the program's own pending output goes where it belongs
    salva_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    // No standard output or no standard error: nothing to keep apart.
    if (salva_ >= 0 && dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
      close(salva_);
      salva_ = -1;
    }
  }
  ~SaidaParaErros() {
    if (salva_ < 0) return;
    static_cast<void>(
        std::fflush(stdout));  // what the library left in stdio's buffer goes to standard error too
    // Only EINTR could make dup2 fail here, and a signal handler that interrupts it is not
    // installed with SA_RESTART by the command line: retry.
    while (dup2(salva_, STDOUT_FILENO) < 0 && errno == EINTR) {
    }
    close(salva_);
  }
  SaidaParaErros(const SaidaParaErros &) = delete;
  SaidaParaErros &operator=(const SaidaParaErros &) = delete;

 private:
  int salva_ = -1;
};

// The library file's path in the search order: the first regular file of its name. A folder,
// a FIFO (whose open would block the loader until a writer came) or a device of that name is
// passed over. A file that the loader rejects stops the search: it is the library the
// operator put there, and quietly loading another one would hide that it is broken.
Modulo Abre(std::string &caminhoAberto) {
  const std::vector<std::string> pastas = PastasBusca();
  for (const auto &pasta : pastas) {
    const std::string caminho = pasta + "/" + NomeBiblioteca();
    struct stat st {};
    if (stat(caminho.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    Modulo m = nullptr;
    {
      SaidaParaErros saida;  // its constructors may print
      m = dlopen(caminho.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (m == nullptr) {
      std::string motivo = UltimoErro();
      // dlerror names the file first; it is named once, at the front.
      if (motivo.starts_with(caminho + ": ")) motivo.erase(0, caminho.size() + 2);
      std::string texto = "Não foi possível carregar a biblioteca de comunicação com o ECF ";
      texto += caminho;
      texto += " (";
      texto += motivo;
      texto += "). É a primeira ";
      texto += NomeBiblioteca();
      texto +=
          " nas pastas de busca, e nenhuma outra é tentada: substitua-a por uma que funcione "
          "neste sistema ou remova-a.";
      throw std::runtime_error(texto);
    }
    caminhoAberto = caminho;
    return m;
  }
  std::string lista;
  for (const auto &pasta : pastas) lista += (lista.empty() ? "" : ", ") + pasta;
  throw std::runtime_error(kSemBiblioteca + NomeBiblioteca() + " (pastas procuradas: " + lista +
                           ")");
}

void *Simbolo(Modulo m, const char *nome) {
  dlerror();
  return dlsym(m, nome);
}
#endif

Modulo biblioteca = nullptr;
std::string caminhoBiblioteca;

Modulo Biblioteca() {
  if (biblioteca == nullptr) {
#ifdef _WIN32
    {
      SaidaParaErros saida;  // DllMain may print
      biblioteca = Abre();
    }
    caminhoBiblioteca = Caminho(biblioteca);
#else
    biblioteca = Abre(caminhoBiblioteca);
#endif
    if (Rastreando())
      (void)std::fprintf(stderr, "leiaute-cheque: biblioteca de comunicação com o ECF: %s\n",
                         caminhoBiblioteca.c_str());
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

// The optional fifth function: looked up once for the library in use, which is never unloaded.
QuorvelUltimaAbertura_t ultimaAbertura = nullptr;
bool semUltimaAbertura = false;

Abertura::Falha FalhaDe(int16_t tipo) {
  switch (tipo) {
    case QUORVEL_ABERTURA_OK:
      return Abertura::Falha::Nenhuma;
    case QUORVEL_ABERTURA_SEM_PERMISSAO:
      return Abertura::Falha::SemPermissao;
    case QUORVEL_ABERTURA_AUSENTE:
      return Abertura::Falha::Ausente;
    case QUORVEL_ABERTURA_OCUPADA:
      return Abertura::Falha::Ocupada;
    default:
      return Abertura::Falha::Outra;
  }
}

// The redirection of the outermost SaidaDaBiblioteca alive.
std::optional<SaidaParaErros> compartilhada;

// A buffer the library filled: up to its first zero byte.
void CortaNoZero(std::string &texto) {
  texto.resize(std::min(texto.find('\0'), texto.size()));
}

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

std::string CaminhoBiblioteca() {
  return caminhoBiblioteca;
}

#ifndef _WIN32
std::vector<std::string> PastasLdSoConf(const std::string &arquivo) {
  std::set<std::pair<dev_t, ino_t>> lidos;
  std::vector<std::string> pastas;
  LeConf(arquivo, lidos, pastas);
  return pastas;
}
#endif

std::optional<Abertura> UltimaAbertura() {
  if (biblioteca == nullptr || semUltimaAbertura) return std::nullopt;
  if (ultimaAbertura == nullptr) {
    void *p = Simbolo(biblioteca, "QuorvelUltimaAbertura");
    if (p == nullptr) {
      semUltimaAbertura = true;
      return std::nullopt;
    }
    ultimaAbertura = reinterpret_cast<QuorvelUltimaAbertura_t>(p);
  }
  // A device path and a system's sentence fit; a longer one comes back cut.
  std::string dispositivo(4096, '\0');
  std::string motivo(1024, '\0');
  int16_t tipo = QUORVEL_ABERTURA_OK;
  {
    SaidaParaErros saida;
    tipo = ultimaAbertura(dispositivo.data(), static_cast<int32_t>(dispositivo.size()),
                          motivo.data(), static_cast<int32_t>(motivo.size()));
  }
  CortaNoZero(dispositivo);
  CortaNoZero(motivo);
  return Abertura{FalhaDe(tipo), std::move(dispositivo), std::move(motivo)};
}

// The outermost one redirects, as one call would, and only then counts itself, so that the
// calls within see it.
SaidaDaBiblioteca::SaidaDaBiblioteca() {
  if (saidaCompartilhada == 0) compartilhada.emplace();
  ++saidaCompartilhada;
}

SaidaDaBiblioteca::~SaidaDaBiblioteca() {
  if (--saidaCompartilhada == 0) compartilhada.reset();
}

int16_t ECFOpenSerial(int32_t porta, int32_t velocidade, int32_t p3, int32_t p4, int32_t p5,
                      const std::u16string &tipo) {
  auto f = Funcao(abre, "ECFOpenSerial");
  const std::string t = ParaTexto8(tipo);
  SaidaParaErros saida;
  return f(porta, velocidade, p3, p4, p5, t.c_str());
}

int16_t ECFCloseSerial() {
  auto f = Funcao(fecha, "ECFCloseSerial");
  SaidaParaErros saida;
  return f();
}

int16_t ECFWriteSerial(const std::string &quadro, int16_t tamanho, const std::u16string &tipo) {
  auto f = Funcao(escreve, "ECFWriteSerial");
  const std::string t = ParaTexto8(tipo);
  SaidaParaErros saida;
  return f(quadro.c_str(), tamanho, t.c_str());
}

int16_t ECFReadSerial(std::string &resposta, int32_t tamanho, const std::u16string &tipo) {
  auto f = Funcao(le, "ECFReadSerial");
  const std::string tipo8 = ParaTexto8(tipo);
  // Never lend the library fewer bytes than it is told it may write.
  if (tamanho > 0 && resposta.size() < static_cast<size_t>(tamanho))
    resposta.resize(static_cast<size_t>(tamanho), '\0');
  SaidaParaErros saida;
  return f(resposta.data(), tamanho, tipo8.c_str());
}

}  // namespace ecf
