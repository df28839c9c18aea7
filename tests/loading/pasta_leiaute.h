// A fresh temporary folder that is the current directory while it lives, so that the code under
// test finds "LEIAUTE.TXT" by its relative name, as the program does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pasta_temporaria.h"

namespace teste {

class PastaLeiaute {
 public:
  PastaLeiaute() : anterior_(std::filesystem::current_path()) {
    std::filesystem::current_path(pasta_.Caminho());
  }
  PastaLeiaute(const PastaLeiaute &) = delete;
  PastaLeiaute &operator=(const PastaLeiaute &) = delete;
  // Back to the folder it started in, before the temporary one is removed.
  ~PastaLeiaute() {
    std::error_code erro;
    std::filesystem::current_path(anterior_, erro);
    if (erro) ADD_FAILURE() << "cannot return to " << anterior_ << ": " << erro.message();
  }

  // Writes LEIAUTE.TXT with exactly these bytes.
  static void Escreve(std::string_view bytes) {
    std::ofstream f("LEIAUTE.TXT", std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write LEIAUTE.TXT");
  }

 private:
  std::filesystem::path anterior_;
  PastaTemporaria pasta_{"leiaute"};
};

// This process's open descriptors on a file named LEIAUTE.TXT (Linux /proc): tells whether a
// reader is open.
inline std::vector<int> DescritoresLeiaute() {
  std::vector<int> fds;
  std::error_code erro;
  for (const auto &fd : std::filesystem::directory_iterator("/proc/self/fd", erro)) {
    std::error_code e;
    const auto alvo = std::filesystem::read_symlink(fd.path(), e);
    if (!e && alvo.filename() == "LEIAUTE.TXT") fds.push_back(std::stoi(fd.path().filename()));
  }
  if (erro) throw std::runtime_error("cannot list /proc/self/fd: " + erro.message());
  return fds;
}

// A line of `tamanho` bytes: `codigo` followed by filler.
inline std::string LinhaDe(std::string_view codigo, size_t tamanho) {
  std::string l(codigo);
  l.resize(tamanho, 'x');
  return l;
}

}  // namespace teste
