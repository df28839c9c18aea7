// A fresh temporary folder for one test, removed with everything in it when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

class PastaTemporaria {
 public:
  // A folder named `prefixo` and six random characters, in the system's temporary folder.
  explicit PastaTemporaria(const std::string &prefixo = "teste") {
    std::string modelo = (std::filesystem::temp_directory_path() / (prefixo + "-XXXXXX")).string();
    if (mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + modelo);
    caminho_ = modelo;
  }
  ~PastaTemporaria() {
    std::error_code erro;
    std::filesystem::remove_all(caminho_, erro);
    if (erro) ADD_FAILURE() << "cannot remove " << caminho_ << ": " << erro.message();
  }
  PastaTemporaria(const PastaTemporaria &) = delete;
  PastaTemporaria &operator=(const PastaTemporaria &) = delete;

  const std::filesystem::path &Caminho() const { return caminho_; }
  std::string operator/(const std::string &nome) const { return (caminho_ / nome).string(); }

  // Writes `bytes` to the file `nome` inside the folder (folders on the way are created).
  void Escreve(const std::string &nome, const std::string &bytes) const {
    const auto arquivo = caminho_ / nome;
    std::filesystem::create_directories(arquivo.parent_path());
    std::ofstream f(arquivo, std::ios::binary);
    f << bytes;
    if (!f.flush()) throw std::runtime_error("cannot write " + arquivo.string());
  }
  std::string Le(const std::string &nome) const {
    std::ifstream f(caminho_ / nome, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

 private:
  std::filesystem::path caminho_;
};
