#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <stdexcept>

#include "argumentos.h"

namespace {

std::string Utf8(const wchar_t *texto) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, texto, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) throw std::runtime_error("argumento que não se converte para UTF-8");
  std::string r(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, texto, -1, r.data(), n, nullptr, nullptr);
  r.resize(static_cast<size_t>(n - 1));  // less the terminating zero
  return r;
}

}  // namespace

std::vector<std::string> app::Argumentos(int argc, char **argv) {
  int n = 0;
  LPWSTR *largos = CommandLineToArgvW(GetCommandLineW(), &n);
  if (largos == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> r;
  for (int i = 0; i < n; ++i) r.push_back(Utf8(largos[i]));
  LocalFree(largos);
  return r;
}
