// The 8-bit code page on Windows: the system's ANSI code page, windows-1252 on a Portuguese or
// English Windows, where every byte maps to one character and back.
#include <windows.h>

#include "printer_link/texto.h"

namespace ecf {

std::u16string DeTexto8(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring texto(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), texto.data(), n);
  return {texto.begin(), texto.end()};
}

std::string ParaTexto8(std::u16string_view texto) {
  if (texto.empty()) return {};
  const std::wstring largo(texto.begin(), texto.end());
  // No best fit: a character the code page lacks becomes '?', never a look-alike letter.
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, largo.data(),
                                    static_cast<int>(largo.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, largo.data(), static_cast<int>(largo.size()),
                      bytes.data(), n, nullptr, nullptr);
  return bytes;
}

}  // namespace ecf
