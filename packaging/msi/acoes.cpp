// The MSI's two actions on the program's Quorvel.dll, which the package itself never installs
// under that name (a file of a component would be replaced by a repair and removed by an
// uninstall or an upgrade, whatever it holds). The stand-in is installed as
// substituta\Quorvel.dll (unless SUBSTITUTA=0 leaves it out); ColocaSubstituta copies it up
// beside the program only where it would shadow no printer maker's library: not when a
// Quorvel.dll that is not the stand-in is beside the program already, nor when one of the
// program's bitness is in the system folder (which the program's lookup reaches after its own
// folder), nor when one is named at installation (QUORVEL_DLL, kept in the registry for the
// program's lookup and for later updates). RetiraSubstituta removes the copy on uninstall when
// it is the stand-in, and the registry values unless an upgrade is removing the older version.
// A Quorvel.dll without the stand-in's version resource is the printer maker's: never touched.
//
// Deferred actions: their data come in CustomActionData, fields split by '|' (which no path
// holds).
#include <windows.h>
// After windows.h, which they need.
#include <msi.h>
#include <msiquery.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kNomeInterno[] = L"leiaute-cheque-substituta";
// Where the program's lookup reads the library named at installation (in the registry view of
// the program's bitness, which is this DLL's), and what SUBSTITUTA said.
constexpr wchar_t kChave[] = L"Software\\Leiaute de Cheque\\leiaute-cheque";
constexpr wchar_t kChaveFabricante[] = L"Software\\Leiaute de Cheque";
constexpr wchar_t kValorBiblioteca[] = L"Biblioteca";
constexpr wchar_t kValorSubstituta[] = L"Substituta";

std::wstring Propriedade(MSIHANDLE instalacao, const wchar_t *nome) {
  DWORD n = 0;
  wchar_t vazio[1] = {};
  MsiGetPropertyW(instalacao, nome, vazio, &n);
  std::wstring valor(static_cast<size_t>(n) + 1, L'\0');
  ++n;
  if (MsiGetPropertyW(instalacao, nome, valor.data(), &n) != ERROR_SUCCESS) return {};
  valor.resize(n);
  return valor;
}

// CustomActionData's fields.
std::vector<std::wstring> Dados(MSIHANDLE instalacao) {
  const std::wstring dados = Propriedade(instalacao, L"CustomActionData");
  std::vector<std::wstring> campos;
  size_t inicio = 0;
  for (;;) {
    const size_t fim = dados.find(L'|', inicio);
    campos.push_back(dados.substr(inicio, fim - inicio));
    if (fim == std::wstring::npos) break;
    inicio = fim + 1;
  }
  return campos;
}

std::wstring SemBarraFinal(std::wstring pasta) {
  while (!pasta.empty() && (pasta.back() == L'\\' || pasta.back() == L'/')) pasta.pop_back();
  return pasta;
}

// Whether `arquivo` bears the stand-in's InternalName.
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
  return std::wstring(static_cast<const wchar_t *>(valor)) == kNomeInterno;
}

bool Existe(const std::wstring &arquivo) {
  return GetFileAttributesW(arquivo.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Whether `arquivo` is a Windows library of this DLL's machine, which is the program's.
bool DaMaquinaDoPrograma(const std::wstring &arquivo) {
  HANDLE f = CreateFileW(arquivo.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  unsigned char cabecalho[4096] = {};
  DWORD lidos = 0;
  const BOOL ok = ReadFile(f, cabecalho, sizeof cabecalho, &lidos, nullptr);
  CloseHandle(f);
  if (!ok || lidos < 0x40 || cabecalho[0] != 'M' || cabecalho[1] != 'Z') return false;
  const DWORD pe = cabecalho[0x3C] | cabecalho[0x3D] << 8 | cabecalho[0x3E] << 16 |
                   static_cast<DWORD>(cabecalho[0x3F]) << 24;
  if (pe > lidos - 6 || std::memcmp(cabecalho + pe, "PE\0\0", 4) != 0) return false;
  const WORD maquina = static_cast<WORD>(cabecalho[pe + 4] | cabecalho[pe + 5] << 8);
  return maquina == (sizeof(void *) == 8 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386);
}

// A maker's Quorvel.dll of the program's bitness in the system folder (SysWOW64 for a 32-bit
// program on a 64-bit Windows, where the system redirects this 32-bit DLL's System32); empty
// when there is none.
std::wstring DoFabricanteNoSistema() {
  wchar_t sistema[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(sistema, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  const std::wstring dll = std::wstring(sistema, n) + L"\\Quorvel.dll";
  if (!Existe(dll) || !DaMaquinaDoPrograma(dll) || EhSubstituta(dll)) return {};
  return dll;
}

std::wstring LeValor(const wchar_t *nome) {
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kChave, nome, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
          ERROR_SUCCESS ||
      bytes < sizeof(wchar_t))
    return {};
  std::wstring valor(bytes / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kChave, nome, RRF_RT_REG_SZ, nullptr, valor.data(),
                   &bytes) != ERROR_SUCCESS)
    return {};
  valor.resize(std::min(valor.find(L'\0'), valor.size()));
  return valor;
}

bool GravaValor(const wchar_t *nome, const std::wstring &valor) {
  HKEY chave = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kChave, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &chave,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const LONG r =
      RegSetValueExW(chave, nome, 0, REG_SZ, reinterpret_cast<const BYTE *>(valor.c_str()),
                     static_cast<DWORD>((valor.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(chave);
  return r == ERROR_SUCCESS;
}

// `nome` under HKLM, when it holds no value and no key.
void ApagaChaveVazia(const wchar_t *nome) {
  HKEY chave = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, nome, 0, KEY_QUERY_VALUE, &chave) != ERROR_SUCCESS) return;
  DWORD subchaves = 0, valores = 0;
  const LONG r = RegQueryInfoKeyW(chave, nullptr, nullptr, nullptr, &subchaves, nullptr, nullptr,
                                  &valores, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(chave);
  if (r == ERROR_SUCCESS && subchaves == 0 && valores == 0) RegDeleteKeyW(HKEY_LOCAL_MACHINE, nome);
}

void Registra(MSIHANDLE instalacao, const std::wstring &texto) {
  PMSIHANDLE registro = MsiCreateRecord(1);
  MsiRecordSetStringW(registro, 0, texto.c_str());
  MsiProcessMessage(instalacao, INSTALLMESSAGE_INFO, registro);
}

// A failure the person installing sees (a box, or the log under /qn), then the install's end.
UINT Falha(MSIHANDLE instalacao, const std::wstring &texto) {
  PMSIHANDLE registro = MsiCreateRecord(1);
  MsiRecordSetStringW(registro, 0, texto.c_str());
  MsiProcessMessage(instalacao,
                    static_cast<INSTALLMESSAGE>(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR),
                    registro);
  return ERROR_INSTALL_FAILURE;
}

}  // namespace

// CustomActionData:
// [INSTALLDIR]|[QUORVEL_DLL]|[SUBSTITUTA]|[QUORVEL_DLL_ANTERIOR]|[SUBSTITUTA_ANTERIOR], the last
// two as the registry held them before an upgrade removed the older version.
extern "C" __declspec(dllexport) UINT __stdcall ColocaSubstituta(MSIHANDLE instalacao) {
  std::vector<std::wstring> dados = Dados(instalacao);
  dados.resize(std::max<size_t>(dados.size(), 5));
  const std::wstring pasta = SemBarraFinal(dados.at(0));
  if (pasta.empty()) return ERROR_INSTALL_FAILURE;
  const std::wstring dll = pasta + L"\\Quorvel.dll";
  const std::wstring substituta = pasta + L"\\substituta\\Quorvel.dll";

  // The library named now, or at an earlier installation.
  // The library named now is checked; one named at an earlier installation is kept as it is
  // (an update never fails for a DLL that the maker's own update has moved).
  std::wstring indicada = dados[1];
  if (!indicada.empty()) {
    const bool completo = indicada.size() > 2 && ((indicada[1] == L':' && indicada[2] == L'\\') ||
                                                  (indicada[0] == L'\\' && indicada[1] == L'\\'));
    if (!completo || !Existe(indicada))
      return Falha(instalacao,
                   L"A Quorvel.dll indicada em QUORVEL_DLL não existe ou não é um "
                   L"caminho completo: " +
                       indicada + L". Nada foi instalado.");
    if (!DaMaquinaDoPrograma(indicada))
      return Falha(instalacao, L"A Quorvel.dll indicada em QUORVEL_DLL (" + indicada +
                                   L") não é uma biblioteca de " +
                                   std::to_wstring(sizeof(void *) * 8) +
                                   L" bits, como este programa. Nada foi instalado.");
    if (!GravaValor(kValorBiblioteca, indicada))
      return Falha(instalacao, L"Não foi possível gravar o caminho da Quorvel.dll no registro.");
  } else if (!dados[3].empty()) {
    indicada = dados[3];
    if (!GravaValor(kValorBiblioteca, indicada))
      return Falha(instalacao, L"Não foi possível gravar o caminho da Quorvel.dll no registro.");
  } else {
    indicada = LeValor(kValorBiblioteca);
  }
  const std::wstring semSubstituta = !dados[2].empty() ? dados[2] : dados[4];
  if (!semSubstituta.empty()) GravaValor(kValorSubstituta, semSubstituta == L"0" ? L"0" : L"1");

  if (Existe(dll) && !EhSubstituta(dll)) {
    Registra(instalacao, L"Quorvel.dll do fabricante mantida: " + dll);
    return ERROR_SUCCESS;
  }
  const std::wstring doSistema = DoFabricanteNoSistema();
  if (!indicada.empty() || !doSistema.empty() || !Existe(substituta)) {
    // No stand-in where the program would take it before the maker's library.
    if (Existe(dll)) DeleteFileW(dll.c_str());
    Registra(instalacao, L"A substituta fica em " + substituta + L"; a biblioteca usada é " +
                             (!indicada.empty()    ? indicada
                              : !doSistema.empty() ? doSistema
                                                   : L"nenhuma"));
    return ERROR_SUCCESS;
  }
  if (!CopyFileW(substituta.c_str(), dll.c_str(), FALSE))
    return Falha(instalacao, L"Não foi possível copiar a biblioteca substituta para " + dll);
  return ERROR_SUCCESS;
}

// CustomActionData: [INSTALLDIR]|[UPGRADINGPRODUCTCODE]
extern "C" __declspec(dllexport) UINT __stdcall RetiraSubstituta(MSIHANDLE instalacao) {
  const std::vector<std::wstring> dados = Dados(instalacao);
  const std::wstring pasta = SemBarraFinal(dados.at(0));
  const std::wstring dll = pasta + L"\\Quorvel.dll";
  // Only the stand-in goes; an uninstall is never stopped here.
  if (!pasta.empty() && Existe(dll) && EhSubstituta(dll)) DeleteFileW(dll.c_str());
  // What was said at installation stays for the version that replaces this one.
  const bool atualizacao = dados.size() > 1 && !dados[1].empty();
  if (!atualizacao) {
    HKEY chave = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kChave, 0, KEY_SET_VALUE, &chave) == ERROR_SUCCESS) {
      RegDeleteValueW(chave, kValorBiblioteca);
      RegDeleteValueW(chave, kValorSubstituta);
      RegCloseKey(chave);
    }
    ApagaChaveVazia(kChave);
    ApagaChaveVazia(kChaveFabricante);
  }
  return ERROR_SUCCESS;
}
