// Any bytes through the text conversions, read both as 8-bit or UTF-8 text and as UTF-16 code
// units: no crash, every byte of the code page comes back, a character without an 8-bit form
// becomes '?', UTF-8 out is always valid (it decodes without a replacement that was not in the
// text, and encodes back the same), and decoding never gives more code units than bytes.
#include <cstdint>
#include <string>
#include <string_view>

#include "printer_link/texto.h"
#include "verifica.h"

using ecf::DeTexto8;
using ecf::DeUtf8;
using ecf::ParaTexto8;
using ecf::Utf8;

namespace {

bool Substituto(char16_t c) {
  return c >= 0xD800 && c < 0xE000;
}

// The text with every surrogate that has no pair replaced by U+FFFD, written plainly.
std::u16string SemSubstitutosIsolados(const std::u16string &t) {
  std::u16string r;
  for (size_t i = 0; i < t.size(); ++i) {
    const char16_t c = t[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] < 0xE000) {
      r.push_back(c);
      r.push_back(t[++i]);
    } else {
      r.push_back(Substituto(c) ? u'\uFFFD' : c);
    }
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t n) {
  const std::string_view bytes(reinterpret_cast<const char *>(dados), n);

  // The 8-bit code page: one character per byte, and every byte back.
  const std::u16string de8 = DeTexto8(bytes);
  Verifica(de8.size() == bytes.size(), "one character per byte");
  Verifica(ParaTexto8(de8) == bytes, "every byte survives the round trip");

  // UTF-8 in: at most one code unit per byte, never a lone surrogate, and what comes out
  // encodes to UTF-8 that decodes to itself.
  const std::u16string deUtf8 = DeUtf8(bytes);
  Verifica(deUtf8.size() <= bytes.size(), "no more code units than bytes");
  Verifica(SemSubstitutosIsolados(deUtf8) == deUtf8, "no lone surrogate from UTF-8");
  const std::string utf8 = Utf8(deUtf8);
  Verifica(DeUtf8(utf8) == deUtf8, "decoded text encodes and decodes back");
  // Valid input, and only valid input, comes back byte for byte: a replacement stands for a
  // malformed byte unless the input held U+FFFD itself.
  if (deUtf8.find(u'\uFFFD') == std::u16string::npos)
    Verifica(utf8 == bytes, "UTF-8 without replacements is the input itself");

  // The bytes as UTF-16 code units (pairs, little-endian), any of them a lone surrogate.
  std::u16string texto;
  for (size_t i = 0; i + 1 < n; i += 2)
    texto.push_back(static_cast<char16_t>(dados[i] | (dados[i + 1] << 8)));

  const std::string utf8DoTexto = Utf8(texto);
  Verifica(DeUtf8(utf8DoTexto) == SemSubstitutosIsolados(texto),
           "UTF-8 out is valid; a lone surrogate becomes U+FFFD");

  const std::string para8 = ParaTexto8(texto);
  Verifica(para8.size() == texto.size(), "one byte per code unit");
  for (size_t i = 0; i < texto.size(); ++i) {
    const char16_t volta = DeTexto8(para8.substr(i, 1))[0];
    Verifica(volta == texto[i] || (para8[i] == '?' && texto[i] != u'?'),
             "a character is its byte, or '?' when the code page lacks it");
  }
  return 0;
}
