/*
 * Rebuilds the arguments in UTF-8 from the process's wide command line, as CommandLineToArgvW
 * splits it.
 */
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include "argumentos.h"
#include "printer_link/texto.h"

std::vector<std::string> app::Argumentos(int argc, char **argv) {
  int n = 0;
  LPWSTR *largos = CommandLineToArgvW(GetCommandLineW(), &n);
  // When the wide command line cannot be split, argv's bytes are used as given.
  if (largos == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> r;
  for (int i = 0; i < n; ++i) r.push_back(ecf::Utf8(largos[i]));
  LocalFree(largos);
  return r;
}
