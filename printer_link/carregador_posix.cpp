// The lookup on POSIX: libQuorvel.so by its absolute path, from folders that the lookup itself
// lists, through dlopen.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "carregador.h"
#include "ld_so_conf_posix.h"
#include "printer_link/ligacao.h"

namespace ecf {

namespace {

// Where the library is looked for, in order. Never the current directory: an empty or relative
// entry of LD_LIBRARY_PATH, which the loader would read as the current directory or a folder
// in it, is skipped, and the search is ours, so dlopen only ever gets an absolute path.
std::vector<std::string> PastasBusca() {
  std::vector<std::string> pastas;
  if (const char *lista = std::getenv("LD_LIBRARY_PATH"); lista != nullptr) {
    std::string_view resto = lista;
    for (;;) {
      const auto fim = resto.find(':');
      const std::string_view entrada = resto.substr(0, fim);
      if (entrada.starts_with('/')) pastas.emplace_back(entrada);
      if (fim == std::string_view::npos) break;
      resto.remove_prefix(fim + 1);
    }
  }
  // The program's private folder, the same in the build tree and once installed.
  std::error_code erro;
  const auto programa = std::filesystem::read_symlink("/proc/self/exe", erro);
  if (!erro)
    pastas.push_back(
        (programa.parent_path() / ".." / "lib" / "leiaute-cheque").lexically_normal().string());
  // The system's folders: those of ld.so.conf (the loader's cache is not read), then the
  // loader's own defaults.
  for (auto &p : PastasLdSoConf("/etc/ld.so.conf")) pastas.push_back(std::move(p));
#ifdef LEIAUTE_MULTIARCH
  pastas.emplace_back("/lib/" LEIAUTE_MULTIARCH);
  pastas.emplace_back("/usr/lib/" LEIAUTE_MULTIARCH);
#endif
  pastas.emplace_back("/lib");
  pastas.emplace_back("/usr/lib");

  std::vector<std::string> unicas;
  for (auto &p : pastas) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (std::find(unicas.begin(), unicas.end(), p) == unicas.end()) unicas.push_back(p);
  }
  return unicas;
}

}  // namespace

const char *NomeBiblioteca() {
  return "libQuorvel.so";
}

// The library file's path in the search order: the first regular file of its name. A folder,
// a FIFO (whose open would block the loader until a writer came) or a device of that name is
// passed over. A file that the loader rejects stops the search: it is the library the
// operator put there, and quietly loading another one would hide that it is broken.
Modulo AbreBiblioteca(std::string &caminhoAberto) {
  const std::vector<std::string> pastas = PastasBusca();
  for (const auto &pasta : pastas) {
    const std::string caminho = pasta + "/" + NomeBiblioteca();
    struct stat st {};
    if (stat(caminho.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    Modulo m = nullptr;
    {
      SaidaParaErros saida;  // its constructors may print
      m = dlopen(caminho.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (m == nullptr) {
      std::string motivo = UltimoErro();
      // dlerror names the file first; it is named once, at the front.
      if (motivo.starts_with(caminho + ": ")) motivo.erase(0, caminho.size() + 2);
      std::string texto = "Não foi possível carregar a biblioteca de comunicação com o ECF ";
      texto += caminho;
      texto += " (";
      texto += motivo;
      texto += "). É a primeira ";
      texto += NomeBiblioteca();
      texto +=
          " nas pastas de busca, e nenhuma outra é tentada: substitua-a por uma que funcione "
          "neste sistema ou remova-a.";
      throw std::runtime_error(texto);
    }
    caminhoAberto = caminho;
    return m;
  }
  std::string lista;
  for (const auto &pasta : pastas) lista += (lista.empty() ? "" : ", ") + pasta;
  throw std::runtime_error(kSemBiblioteca + NomeBiblioteca() + " (pastas procuradas: " + lista +
                           ")");
}

void *Simbolo(Modulo m, const char *nome) {
  dlerror();
  return dlsym(m, nome);
}

std::string UltimoErro() {
  const char *e = dlerror();
  return e != nullptr ? e : "motivo desconhecido";
}

// A thread that the library left running and that prints between calls would still reach the
// program's standard output: only the library's own calls are covered.
SaidaParaErros::SaidaParaErros() {
  std::cout.flush();
  // The program's own pending output goes where it belongs.
  static_cast<void>(std::fflush(stdout));
  antes_.descritor = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  // No standard output or no standard error: nothing to keep apart.
  if (antes_.descritor >= 0 && dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    close(antes_.descritor);
    antes_.descritor = -1;
  }
}

SaidaParaErros::~SaidaParaErros() {
  if (antes_.descritor < 0) return;
  // What the library left in stdio's buffer goes to standard error too.
  static_cast<void>(std::fflush(stdout));
  // Only EINTR could make dup2 fail here, and a signal handler that interrupts it is not
  // installed with SA_RESTART by the command line: retry.
  while (dup2(antes_.descritor, STDOUT_FILENO) < 0 && errno == EINTR) {
  }
  close(antes_.descritor);
}

}  // namespace ecf
