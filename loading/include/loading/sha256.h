// SHA-256 (FIPS 180-4), for the load log's fingerprint of the LEIAUTE.TXT that a load read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace carga::sha256 {

// Takes the bytes in any number of pieces; Fim gives the digest of all of them.
class Sha256 {
 public:
  void Acrescenta(std::string_view bytes);
  // The 32-byte digest. The object is spent: it must not take more bytes.
  std::array<uint8_t, 32> Fim();

 private:
  void Bloco(const uint8_t *bloco);

  std::array<uint32_t, 8> estado_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<uint8_t, 64> pendente_{};  // the bytes of a block not yet whole
  size_t usados_ = 0;                   // how many of pendente_ hold bytes
  uint64_t total_ = 0;                  // bytes taken, for the length in the padding
};

// The digest as 64 lower-case hex digits, as sha256sum prints it.
std::string Hex(const std::array<uint8_t, 32> &digest);

// Hex of the digest of `bytes`.
std::string Hex(std::string_view bytes);

}  // namespace carga::sha256
