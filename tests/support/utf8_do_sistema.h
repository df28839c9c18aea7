// UTF-8 and Windows' wide strings converted by the system (MultiByteToWideChar and
// WideCharToMultiByte), for the Windows test programs that look at the program from outside (the
// window's driver, the console reader). Deliberately not printer_link/texto.h, the program's own
// conversion: an observer that shared it would read back whatever that conversion got wrong as
// right. Windows only.
#pragma once

#include <windows.h>

#include <string>

namespace teste {

inline std::string Utf8DoSistema(const std::wstring &w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

inline std::wstring LargoDoSistema(const std::string &s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

}  // namespace teste
