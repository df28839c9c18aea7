#include "ld_so_conf_posix.h"

#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>
#include <utility>

namespace ecf {

namespace {

// Reads `arquivo` unless it was read already (told by device and inode, so that two names of
// one file count once), and the files that it includes, depth first.
void LeConf(const std::string &arquivo, std::set<std::pair<dev_t, ino_t>> &lidos,
            std::vector<std::string> &pastas) {
  struct stat st {};
  // Only a regular file: a FIFO would block the open until some writer came.
  if (stat(arquivo.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (!lidos.emplace(st.st_dev, st.st_ino).second) return;
  std::ifstream conf(arquivo);
  std::string linha;
  while (std::getline(conf, linha)) {
    linha.erase(std::min(linha.find('#'), linha.size()));
    const auto ini = linha.find_first_not_of(" \t");
    if (ini == std::string::npos) continue;
    linha = linha.substr(ini, linha.find_last_not_of(" \t") - ini + 1);
    constexpr std::string_view kInclude = "include";
    if (linha.starts_with(kInclude) && linha.size() > kInclude.size() &&
        (linha[kInclude.size()] == ' ' || linha[kInclude.size()] == '\t')) {
      std::string padrao = linha.substr(linha.find_first_not_of(" \t", kInclude.size()));
      if (padrao.front() != '/')
        padrao.insert(0, std::filesystem::path(arquivo).parent_path().string() + "/");
      glob_t achados{};
      if (glob(padrao.c_str(), 0, nullptr, &achados) == 0)
        for (size_t i = 0; i < achados.gl_pathc; ++i) LeConf(achados.gl_pathv[i], lidos, pastas);
      globfree(&achados);
    } else if (linha.front() == '/') {
      pastas.push_back(linha);
    }
  }
}

}  // namespace

std::vector<std::string> PastasLdSoConf(const std::string &arquivo) {
  std::set<std::pair<dev_t, ino_t>> lidos;
  std::vector<std::string> pastas;
  LeConf(arquivo, lidos, pastas);
  return pastas;
}

}  // namespace ecf
