#include "printer_link/texto.h"

#include <cstdint>

namespace ecf {

namespace {

constexpr char32_t kTroca = 0xFFFD;

void Anexa(std::string &r, char32_t c) {
  if (c < 0x80) {
    r.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    r.push_back(static_cast<char>(0xC0 | (c >> 6)));
    r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    r.push_back(static_cast<char>(0xE0 | (c >> 12)));
    r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    r.push_back(static_cast<char>(0xF0 | (c >> 18)));
    r.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// One character as code units of `S`: a surrogate pair for one past U+FFFF where they are 16
// bits wide (UTF-16: char16_t, and wchar_t on Windows), the code point itself where they are 32
// (UTF-32: wchar_t elsewhere).
template <typename S>
void AnexaUnidades(S &r, char32_t c) {
  using Unidade = typename S::value_type;
  if (sizeof(Unidade) == 4 || c < 0x10000) {
    r.push_back(static_cast<Unidade>(c));
  } else {
    c -= 0x10000;
    r.push_back(static_cast<Unidade>(0xD800 + (c >> 10)));
    r.push_back(static_cast<Unidade>(0xDC00 + (c & 0x3FF)));
  }
}

// UTF-16 or UTF-32 code units, as AnexaUnidades writes them, to UTF-8.
template <typename C>
std::string ParaUtf8(std::basic_string_view<C> texto) {
  std::string r;
  r.reserve(texto.size());
  for (size_t i = 0; i < texto.size(); ++i) {
    const auto c = static_cast<char32_t>(texto[i]);
    if (sizeof(C) == 2 && c >= 0xD800 && c < 0xDC00 && i + 1 < texto.size()) {
      const auto baixo = static_cast<char32_t>(texto[i + 1]);
      if (baixo >= 0xDC00 && baixo < 0xE000) {
        Anexa(r, 0x10000 + ((c - 0xD800) << 10) + (baixo - 0xDC00));
        ++i;
        continue;
      }
    }
    // A lone surrogate, or (32-bit units) a value that is no code point.
    Anexa(r, (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF ? kTroca : c);
  }
  return r;
}

// The one UTF-8 decoder, to UTF-16 or UTF-32 code units.
template <typename S>
S DeUtf8Para(std::string_view texto) {
  S r;
  r.reserve(texto.size());
  size_t i = 0;
  while (i < texto.size()) {
    const auto b = static_cast<uint8_t>(texto[i]);
    int continuacoes = 0;
    char32_t c = 0;
    char32_t minimo = 0;
    if (b < 0x80) {
      c = b;
    } else if (b >= 0xC2 && b < 0xE0) {
      c = b & 0x1F;
      continuacoes = 1;
      minimo = 0x80;
    } else if (b >= 0xE0 && b < 0xF0) {
      c = b & 0x0F;
      continuacoes = 2;
      minimo = 0x800;
    } else if (b >= 0xF0 && b < 0xF5) {
      c = b & 0x07;
      continuacoes = 3;
      minimo = 0x10000;
    } else {
      AnexaUnidades(r, kTroca);
      ++i;
      continue;
    }
    size_t j = i + 1;
    for (int k = 0; k < continuacoes; ++k, ++j) {
      if (j >= texto.size() || (static_cast<uint8_t>(texto[j]) & 0xC0) != 0x80) break;
      c = (c << 6) | (static_cast<uint8_t>(texto[j]) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8 either.
    if (j - i != static_cast<size_t>(continuacoes) + 1 || c < minimo ||
        (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
      AnexaUnidades(r, kTroca);
      ++i;
      continue;
    }
    AnexaUnidades(r, c);
    i = j;
  }
  return r;
}

}  // namespace

std::string Utf8(std::u16string_view texto) {
  return ParaUtf8(texto);
}

std::string Utf8(std::wstring_view texto) {
  return ParaUtf8(texto);
}

std::u16string DeUtf8(std::string_view texto) {
  return DeUtf8Para<std::u16string>(texto);
}

std::wstring LargoDeUtf8(std::string_view texto) {
  return DeUtf8Para<std::wstring>(texto);
}

}  // namespace ecf
