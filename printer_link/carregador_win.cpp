// The lookup on Windows: the Quorvel.dll named at installation (a registry value) or, without
// one, Quorvel.dll through the system's own search (the program's folder, then the system
// folder), with the system's texts for a failure.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "carregador.h"
#include "printer_link/fabricante.h"
#include "printer_link/ligacao.h"
#include "printer_link/texto.h"

namespace ecf {

namespace {

// Where the installers write the path of the maker's library named at installation.
constexpr wchar_t kChave[] = L"Software\\Leiaute de Cheque\\leiaute-cheque";
constexpr wchar_t kValorBiblioteca[] = L"Biblioteca";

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

// The full name of a file of this process's, or of the program itself when `m` is null.
std::wstring NomeModulo(HMODULE m) {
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

// Where the other bitness's build of the program installs, for a DLL of that bitness:
// Program Files (x86) for the 32-bit build on a 64-bit Windows, Program Files for the 64-bit one.
std::string PastaDaOutraVersao() {
  const wchar_t *variavel = sizeof(void *) == 8 ? L"ProgramFiles(x86)" : L"ProgramW6432";
  wchar_t pasta[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(variavel, pasta, MAX_PATH);
  if (n == 0 || n >= MAX_PATH)
    return sizeof(void *) == 8 ? "Program Files (x86)\\leiaute-cheque"
                               : "Program Files\\leiaute-cheque";
  return Utf8(std::wstring(pasta, n)) + "\\leiaute-cheque";
}

// What to say when the loader finds a Quorvel.dll that is not a program file for this
// process: the file (the one named at installation, or the one beside the program) is read to
// tell a file that is no Windows library at all from a library of another machine (a 64-bit
// program loads only 64-bit libraries, a 32-bit one only 32-bit libraries).
std::string FormatoErrado(DWORD codigo, const std::wstring &indicada) {
  constexpr int kBits = sizeof(void *) * 8;
  constexpr int kOutros = kBits == 64 ? 32 : 64;
  constexpr WORD kEsta = kBits == 64 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386;
  constexpr WORD kOutra = kBits == 64 ? IMAGE_FILE_MACHINE_I386 : IMAGE_FILE_MACHINE_AMD64;
  const std::wstring aoLado = indicada.empty() ? PastaDoPrograma() + L"\\Quorvel.dll" : indicada;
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
         " bits, instale a versão de " + std::to_string(kOutros) +
         " bits do leiaute-cheque, que se instala em " + PastaDaOutraVersao() +
         ", e ponha a Quorvel.dll nessa pasta (ou indique-a na instalação: QUORVEL_DLL); ou " +
         pecaAoFabricante;
}

// A path that names its drive or server: the only kind the registry value may hold (a relative
// one would be read against the current folder).
bool CaminhoCompleto(const std::wstring &caminho) {
  if (caminho.size() >= 3 && caminho[1] == L':' && (caminho[2] == L'\\' || caminho[2] == L'/'))
    return (caminho[0] >= L'A' && caminho[0] <= L'Z') || (caminho[0] >= L'a' && caminho[0] <= L'z');
  return caminho.size() > 2 && caminho[0] == L'\\' && caminho[1] == L'\\';
}

// The one library the lookup takes from elsewhere: the value kValorBiblioteca under HKLM\kChave
// (in this program's registry view), written by the installers from QUORVEL_DLL. HKLM is
// written only by administrators; the environment, the current folder and PATH name nothing.
// Empty when there is no such value; a value that is no full path is a failure of its own.
std::wstring BibliotecaIndicada() {
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kChave, kValorBiblioteca, RRF_RT_REG_SZ, nullptr, nullptr,
                   &bytes) != ERROR_SUCCESS ||
      bytes < sizeof(wchar_t))
    return {};
  std::wstring valor(bytes / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kChave, kValorBiblioteca, RRF_RT_REG_SZ, nullptr,
                   valor.data(), &bytes) != ERROR_SUCCESS)
    return {};
  valor.resize(std::min(valor.find(L'\0'), valor.size()));
  if (!valor.empty() && !CaminhoCompleto(valor))
    throw std::runtime_error(
        "A Quorvel.dll indicada na instalação (valor " + Utf8(kValorBiblioteca) + " em HKLM\\" +
        Utf8(kChave) + ") não é um caminho completo: \"" + Utf8(valor) +
        "\". Reinstale o leiaute-cheque com QUORVEL_DLL=C:\\pasta\\Quorvel.dll.");
  return valor;
}

// A full path loaded the way of a Windows 7 without the update that brought
// LOAD_LIBRARY_SEARCH_* (KB2533623), where LoadLibraryExW refuses those flags: the library's
// own folder first for what it needs, and the current folder taken out of the search
// (SetDllDirectoryW with an empty string) for the rest of the process.
HMODULE AbrePeloCaminho(const std::wstring &dll) {
  SetDllDirectoryW(L"");
  return LoadLibraryExW(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The library beside the program, then in the system folder, by their full paths, where
// LoadLibraryExW refuses LOAD_LIBRARY_SEARCH_DEFAULT_DIRS. Never the current folder nor PATH.
HMODULE AbreSemBuscaPadrao() {
  wchar_t sistema[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(sistema, MAX_PATH);
  for (const std::wstring &pasta :
       {PastaDoPrograma(), std::wstring(sistema, n < MAX_PATH ? n : 0)}) {
    if (pasta.empty()) continue;
    const std::wstring dll = pasta + L"\\Quorvel.dll";
    if (GetFileAttributesW(dll.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    return AbrePeloCaminho(dll);
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

// The library named at installation, when one is, with its own folder for what it needs;
// otherwise the program's own folder and the system's, never the current directory (which the
// plain LoadLibrary search includes). Throws with the loader's reason and, when the file is
// missing, the folder it belongs in.
HMODULE Abre() {
  const std::wstring indicada = BibliotecaIndicada();
  if (!indicada.empty()) {
    HMODULE m = LoadLibraryExW(indicada.c_str(), nullptr,
                               LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (m == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) m = AbrePeloCaminho(indicada);
    if (m != nullptr) return m;
    const DWORD codigo = GetLastError();
    if (codigo == ERROR_BAD_EXE_FORMAT) throw std::runtime_error(FormatoErrado(codigo, indicada));
    // Never the stand-in in its place: the maker's library was asked for.
    throw std::runtime_error(
        "Não foi possível carregar a biblioteca de comunicação com o ECF " + Utf8(indicada) +
        ", indicada na instalação (valor " + Utf8(kValorBiblioteca) + " em HKLM\\" + Utf8(kChave) +
        "): " + MotivoSistema(codigo, indicada) +
        ". Ponha a Quorvel.dll do fabricante nesse caminho, ou reinstale o leiaute-cheque "
        "indicando onde ela está (QUORVEL_DLL).");
  }
  HMODULE m = LoadLibraryExW(L"Quorvel.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (m == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) m = AbreSemBuscaPadrao();
  if (m != nullptr) return m;
  const DWORD codigo = GetLastError();
  if (codigo == ERROR_BAD_EXE_FORMAT) throw std::runtime_error(FormatoErrado(codigo, {}));
  throw std::runtime_error(kSemBiblioteca + "Quorvel.dll (" + MotivoSistema(codigo) +
                           "). Coloque a Quorvel.dll na pasta do programa, ao lado de " +
                           Utf8(NomeDoPrograma()) + " (" + Utf8(PastaDoPrograma()) + ").");
}

}  // namespace

const char *NomeBiblioteca() {
  return "Quorvel.dll";
}

Modulo AbreBiblioteca(std::string &caminhoAberto) {
  HMODULE m = nullptr;
  {
    SaidaParaErros saida;  // DllMain may print
    m = Abre();
  }
  caminhoAberto = Utf8(NomeModulo(m));
  return m;
}

namespace {

// Whether `arquivo` bears the stand-in's version resource (InternalName
// "leiaute-cheque-substituta", as the installers tell it apart).
bool EhSubstituta(const std::wstring &arquivo) {
  DWORD nada = 0;
  const DWORD tamanho = GetFileVersionInfoSizeW(arquivo.c_str(), &nada);
  if (tamanho == 0) return false;
  std::vector<unsigned char> dados(tamanho);
  if (!GetFileVersionInfoW(arquivo.c_str(), 0, tamanho, dados.data())) return false;
  void *valor = nullptr;
  UINT comprimento = 0;
  if (!VerQueryValueW(dados.data(), L"\\StringFileInfo\\041604B0\\InternalName", &valor,
                      &comprimento) ||
      valor == nullptr || comprimento == 0)
    return false;
  return std::wstring(static_cast<const wchar_t *>(valor)) == L"leiaute-cheque-substituta";
}

}  // namespace

std::string DllDoFabricanteEmOutroLugar() {
  const std::string usada = CaminhoBiblioteca();
  if (usada.empty() || !EhSubstituta(LargoDeUtf8(usada))) return {};
  // The system folder as this process sees it: for a 32-bit program on a 64-bit Windows the
  // system redirects it to SysWOW64, where the 32-bit libraries are.
  wchar_t sistema[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(sistema, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  const std::wstring dll = std::wstring(sistema, n) + L"\\Quorvel.dll";
  constexpr WORD kEsta = sizeof(void *) == 8 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386;
  if (MaquinaDoArquivo(dll) != kEsta || EhSubstituta(dll)) return {};
  return Utf8(dll);
}

void *Simbolo(Modulo m, const char *nome) {
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(m), nome));
}

std::string UltimoErro() {
  return MotivoSistema(GetLastError());
}

// Standard output becomes standard error for the process's handle (which a library with a C
// runtime of its own binds its stdout to when it loads, and which WriteFile callers ask for) and
// for the C runtime's descriptor 1 that the program shares with a library built on the same
// runtime.
SaidaParaErros::SaidaParaErros() {
  std::cout.flush();
  std::fflush(stdout);  // the program's own pending output goes where it belongs
  antes_.handle = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
  antes_.descritor = _dup(1);
  if (antes_.descritor >= 0 && _dup2(2, 1) != 0) {
    _close(antes_.descritor);
    antes_.descritor = -1;
  }
}

SaidaParaErros::~SaidaParaErros() {
  std::fflush(stdout);  // what the library left in the buffer goes to standard error too
  if (antes_.descritor >= 0) {
    _dup2(antes_.descritor, 1);
    _close(antes_.descritor);
  }
  SetStdHandle(STD_OUTPUT_HANDLE, antes_.handle);
}

}  // namespace ecf
