#include "printer_link/ligacao.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "printer_link/texto.h"
#include "quorvel.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
Modulo Abre(std::string &motivo) {
  Modulo m = LoadLibraryExW(L"Quorvel.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (m == nullptr) {
    const bool arquitetura = GetLastError() == ERROR_BAD_EXE_FORMAT;
    motivo = UltimoErro();
    // A program loads only a library of its own bitness; a printer maker's is often 32-bit.
    if (arquitetura)
      motivo += sizeof(void *) == 8
                    ? "; este programa é de 64 bits e o Quorvel.dll encontrado não é: use a "
                      "versão de 32 bits do programa (windows-x86) ou um Quorvel.dll de 64 bits"
                    : "; este programa é de 32 bits e o Quorvel.dll encontrado não é: use a "
                      "versão de 64 bits do programa (windows-x64) ou um Quorvel.dll de 32 bits";
  }
  return m;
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

// The folders of an ld.so.conf file and of the files it includes, absolute entries only; the
// loader's cache is not read, and an unreadable file adds nothing.
void PastasConf(const std::string &arquivo, int profundidade, std::vector<std::string> &pastas) {
  if (profundidade > 4) return;  // includes that loop back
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
        for (size_t i = 0; i < achados.gl_pathc; ++i)
          PastasConf(achados.gl_pathv[i], profundidade + 1, pastas);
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
  // The system's folders: those of ld.so.conf, then the loader's own defaults.
  PastasConf("/etc/ld.so.conf", 0, pastas);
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

// The first folder holding the file whose library loads; a file that the loader rejects (of
// another architecture, say) is passed over, as the loader itself would.
Modulo Abre(std::string &motivo) {
  const std::vector<std::string> pastas = PastasBusca();
  std::string rejeitadas;
  for (const auto &pasta : pastas) {
    const std::string caminho = pasta + "/" + NomeBiblioteca();
    struct stat st {};
    if (stat(caminho.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    if (Modulo m = dlopen(caminho.c_str(), RTLD_NOW | RTLD_LOCAL); m != nullptr) return m;
    rejeitadas += UltimoErro() + "; ";
  }
  std::string lista;
  for (const auto &pasta : pastas) lista += (lista.empty() ? "" : ", ") + pasta;
  motivo = rejeitadas + "pastas procuradas: " + lista;
  return nullptr;
}
void *Simbolo(Modulo m, const char *nome) {
  dlerror();
  return dlsym(m, nome);
}
#endif

Modulo biblioteca = nullptr;

Modulo Biblioteca() {
  if (biblioteca == nullptr) {
    std::string motivo;
    biblioteca = Abre(motivo);
    if (biblioteca == nullptr)
      throw std::runtime_error(std::string("Biblioteca de comunicação com o ECF não encontrada: ") +
                               NomeBiblioteca() + " (" + motivo + ")");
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

int16_t ECFWriteSerial(const std::string &quadro, int16_t tamanho, const std::u16string &tipo) {
  auto f = Funcao(escreve, "ECFWriteSerial");
  return f(quadro.c_str(), tamanho, ParaTexto8(tipo).c_str());
}

int16_t ECFReadSerial(std::string &resposta, int32_t tamanho, const std::u16string &tipo) {
  auto f = Funcao(le, "ECFReadSerial");
  const std::string tipo8 = ParaTexto8(tipo);
  // Never lend the library fewer bytes than it is told it may write.
  if (tamanho > 0 && resposta.size() < static_cast<size_t>(tamanho))
    resposta.resize(static_cast<size_t>(tamanho), '\0');
  return f(resposta.data(), tamanho, tipo8.c_str());
}

}  // namespace ecf
