// The MSI's two actions on the program's Quorvel.dll, which the package itself never installs
// under that name (a file of a component would be replaced by a repair and removed by an
// uninstall or an upgrade, whatever it holds). The stand-in is installed as
// substituta\Quorvel.dll; these actions copy it up beside the program when no Quorvel.dll is
// there or the one there is a stand-in, and remove it on uninstall when it is the stand-in. A
// Quorvel.dll without the stand-in's version resource is the printer maker's: never touched.
//
// Deferred actions: the program's folder comes in CustomActionData.
#include <windows.h>
// After windows.h, which they need.
#include <msi.h>
#include <msiquery.h>

#include <string>
#include <vector>

namespace {

constexpr wchar_t kNomeInterno[] = L"leiaute-cheque-substituta";

std::wstring Pasta(MSIHANDLE instalacao) {
  DWORD n = 0;
  wchar_t vazio[1] = {};
  MsiGetPropertyW(instalacao, L"CustomActionData", vazio, &n);
  std::wstring pasta(static_cast<size_t>(n) + 1, L'\0');
  ++n;
  if (MsiGetPropertyW(instalacao, L"CustomActionData", pasta.data(), &n) != ERROR_SUCCESS)
    return {};
  pasta.resize(n);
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

void Registra(MSIHANDLE instalacao, const std::wstring &texto) {
  PMSIHANDLE registro = MsiCreateRecord(1);
  MsiRecordSetStringW(registro, 0, texto.c_str());
  MsiProcessMessage(instalacao, INSTALLMESSAGE_INFO, registro);
}

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall ColocaSubstituta(MSIHANDLE instalacao) {
  const std::wstring pasta = Pasta(instalacao);
  if (pasta.empty()) return ERROR_INSTALL_FAILURE;
  const std::wstring dll = pasta + L"\\Quorvel.dll";
  if (Existe(dll) && !EhSubstituta(dll)) {
    Registra(instalacao, L"Quorvel.dll do fabricante mantida: " + dll);
    return ERROR_SUCCESS;
  }
  if (!CopyFileW((pasta + L"\\substituta\\Quorvel.dll").c_str(), dll.c_str(), FALSE)) {
    Registra(instalacao, L"Não foi possível copiar a biblioteca substituta para " + dll);
    return ERROR_INSTALL_FAILURE;
  }
  return ERROR_SUCCESS;
}

extern "C" __declspec(dllexport) UINT __stdcall RetiraSubstituta(MSIHANDLE instalacao) {
  const std::wstring pasta = Pasta(instalacao);
  const std::wstring dll = pasta + L"\\Quorvel.dll";
  // Only the stand-in goes; an uninstall is never stopped here.
  if (!pasta.empty() && Existe(dll) && EhSubstituta(dll)) DeleteFileW(dll.c_str());
  return ERROR_SUCCESS;
}
