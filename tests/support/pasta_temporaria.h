// A fresh temporary folder for one test, removed with everything in it when the test ends; it
// can be the current folder while it lives, so that the code under test finds "LEIAUTE.TXT" by
// its relative name, as the program does. Works under GoogleTest and under Qt Test: a folder
// that cannot be removed fails the test that made it, through whichever of them is included
// first.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace teste {

// Whether the folder is also the current one while it lives.
enum class Atual { Nao, Sim };

class PastaTemporaria {
 public:
  // A folder named `prefixo` and six random characters, in the system's temporary folder, of
  // mode 0700 (as mkdtemp makes it): nobody else reads what a test writes there.
  explicit PastaTemporaria(const std::string &prefixo = "teste", Atual atual = Atual::Nao) {
    std::string modelo = (std::filesystem::temp_directory_path() / (prefixo + "-XXXXXX")).string();
    if (mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + modelo);
    caminho_ = modelo;
    if (atual == Atual::Sim) {
      anterior_ = std::filesystem::current_path();
      std::filesystem::current_path(caminho_);
    }
  }
  // Back to the folder it started in first, so that the removal does not pull the current
  // folder away from under the process.
  ~PastaTemporaria() {
    std::error_code erro;
    if (!anterior_.empty()) {
      std::filesystem::current_path(anterior_, erro);
      if (erro) Falha("cannot return to " + anterior_.string() + ": " + erro.message());
    }
    std::filesystem::remove_all(caminho_, erro);
    if (erro) Falha("cannot remove " + caminho_.string() + ": " + erro.message());
  }
  PastaTemporaria(const PastaTemporaria &) = delete;
  PastaTemporaria &operator=(const PastaTemporaria &) = delete;

  const std::filesystem::path &Caminho() const { return caminho_; }
  std::string operator/(const std::string &nome) const { return (caminho_ / nome).string(); }

  // Writes `bytes` to the file `nome` inside the folder (folders on the way are created) and
  // gives its path.
  std::filesystem::path Escreve(const std::string &nome, std::string_view bytes) const {
    auto arquivo = caminho_ / nome;
    std::filesystem::create_directories(arquivo.parent_path());
    EscreveArquivo(arquivo, bytes);
    return arquivo;
  }
  std::string Le(const std::string &nome) const {
    std::ifstream f(caminho_ / nome, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  // LEIAUTE.TXT of the current folder (this one, made current): exactly these bytes, or none.
  static void EscreveLeiaute(std::string_view bytes) { EscreveArquivo("LEIAUTE.TXT", bytes); }
  static void ApagaLeiaute() { std::filesystem::remove("LEIAUTE.TXT"); }

 private:
  static void EscreveArquivo(const std::filesystem::path &arquivo, std::string_view bytes) {
    std::ofstream f(arquivo, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f.flush()) throw std::runtime_error("cannot write " + arquivo.string());
  }

  static void Falha(const std::string &motivo) {
#if defined(ADD_FAILURE)
    ADD_FAILURE() << motivo;
#elif defined(QVERIFY)
    QTest::qFail(motivo.c_str(), __FILE__, __LINE__);
#else
    // No test framework to tell: the run must not pass with the folder left behind.
    std::fprintf(stderr, "%s\n", motivo.c_str());
    std::abort();
#endif
  }

  std::filesystem::path caminho_;
  std::filesystem::path anterior_;  // the current folder before, when this one was made current
};

}  // namespace teste
