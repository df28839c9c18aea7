/*
 * Computes a SHA-256 digest incrementally. Acrescenta buffers bytes in pendente_ and hands each
 * full block to Bloco, which folds it into the eight-word estado_. Fim appends the padding and the
 * bit length through Acrescenta, then reads estado_ out big-endian. Hex renders a digest as
 * lowercase hex; its string_view overload hashes bytes in one call.
 */
#include "loading/sha256.h"

#include <algorithm>

namespace carga::sha256 {

namespace {

constexpr std::array<uint32_t, 64> kK = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Rotates right by n. n must stay within 1..31, because n = 0 would shift by 32, which is
// undefined; every call here uses 2 to 25.
constexpr uint32_t Gira(uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}

}  // namespace

void Sha256::Bloco(const uint8_t *bloco) {
  std::array<uint32_t, 64> w{};
  // Reads the block's 64 bytes as 16 big-endian words, then extends them to 64 words from earlier
  // ones.
  for (size_t i = 0; i < 16; ++i)
    w[i] = (uint32_t{bloco[4 * i]} << 24) | (uint32_t{bloco[4 * i + 1]} << 16) |
           (uint32_t{bloco[4 * i + 2]} << 8) | uint32_t{bloco[4 * i + 3]};
  for (size_t i = 16; i < 64; ++i) {
    const uint32_t s0 = Gira(w[i - 15], 7) ^ Gira(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = Gira(w[i - 2], 17) ^ Gira(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  // Works on copies; estado_ changes only in the final addition.
  auto [a, b, c, d, e, f, g, h] = estado_;
  for (size_t i = 0; i < 64; ++i) {
    const uint32_t t1 =
        h + (Gira(e, 6) ^ Gira(e, 11) ^ Gira(e, 25)) + ((e & f) ^ (~e & g)) + kK[i] + w[i];
    const uint32_t t2 = (Gira(a, 2) ^ Gira(a, 13) ^ Gira(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  const std::array<uint32_t, 8> novos = {a, b, c, d, e, f, g, h};
  for (size_t i = 0; i < 8; ++i) estado_[i] += novos[i];
}

void Sha256::Acrescenta(std::string_view bytes) {
  total_ += bytes.size();
  while (!bytes.empty()) {
    // Copies only what fits in the buffer, so one call may complete several blocks or leave a
    // partial one for the next call.
    const size_t n = std::min(bytes.size(), pendente_.size() - usados_);
    std::copy_n(reinterpret_cast<const uint8_t *>(bytes.data()), n, pendente_.data() + usados_);
    usados_ += n;
    bytes.remove_prefix(n);
    if (usados_ == pendente_.size()) {
      Bloco(pendente_.data());
      usados_ = 0;
    }
  }
}

std::array<uint8_t, 32> Sha256::Fim() {
  // Read before the padding is appended, since Acrescenta below also adds the padding's bytes to
  // total_.
  const uint64_t bits = total_ * 8;
  // 0x80, zeros up to 56 bytes into a block, then the length in bits, big-endian.
  std::string preenchimento(1, '\x80');
  // With usados_ = 10 this gives 45 zeros: 10+1+45+8 = 64, one block. With usados_ = 60 it gives
  // 59 zeros: 60+1+59+8 = 128, two blocks.
  preenchimento.append((usados_ < 56 ? 55 - usados_ : 119 - usados_), '\0');
  for (int i = 7; i >= 0; --i) preenchimento += static_cast<char>((bits >> (8 * i)) & 0xFF);
  Acrescenta(preenchimento);
  std::array<uint8_t, 32> digest{};
  for (size_t i = 0; i < 8; ++i)
    for (size_t j = 0; j < 4; ++j)
      digest[4 * i + j] = static_cast<uint8_t>(estado_[i] >> (24 - 8 * j));
  return digest;
}

std::string Hex(const std::array<uint8_t, 32> &digest) {
  constexpr char kDigitos[] = "0123456789abcdef";
  std::string r;
  r.reserve(64);
  // High nibble first: 0x3a gives "3a".
  for (uint8_t b : digest) {
    r += kDigitos[b >> 4];
    r += kDigitos[b & 0x0F];
  }
  return r;
}

std::string Hex(std::string_view bytes) {
  Sha256 h;
  h.Acrescenta(bytes);
  return Hex(h.Fim());
}

}  // namespace carga::sha256
