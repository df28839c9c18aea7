// What sha256sum prints for a file: the reference that the program's own SHA-256 is checked
// against.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

// The 64 hex digits that sha256sum gives for the file at `caminho`.
inline std::string Sha256sum(const std::string &caminho) {
  const std::string comando = "sha256sum '" + caminho + "'";
  std::FILE *p = popen(comando.c_str(), "r");
  if (p == nullptr) throw std::runtime_error("cannot run sha256sum");
  char digitos[65] = {};
  const size_t n = std::fread(digitos, 1, 64, p);
  const int status = pclose(p);
  if (n != 64 || status != 0) throw std::runtime_error("sha256sum failed on " + caminho);
  return digitos;
}
