// Layout lines of a chosen length, for the tests of the file's limits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace teste {

// A line of `tamanho` bytes: `codigo` followed by filler.
inline std::string LinhaDe(std::string_view codigo, std::size_t tamanho) {
  std::string l(codigo);
  l.resize(tamanho, 'x');
  return l;
}

}  // namespace teste
