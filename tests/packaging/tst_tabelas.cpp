// Each fact of the program lives in one table of its code: the check's findings (kAchados), the
// exit statuses (saida::Explicacoes()), the options (the command line's definitions, as --help
// gives them) and the simulator's faults (kFalhas). --help and the simulator's usage are made
// from them; what stays written by hand (both manual pages, the README, the completion scripts)
// is held to them here, entry by entry: an entry left out fails this test, naming where.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "caminhos.h"
#include "command_line/status_saida.h"
#include "loading/verificacao.h"
#include "simulator/impressora.h"

namespace {

std::string Le(const std::string &caminho) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + caminho);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string Fonte(const std::string &relativo) {
  return Le(std::string(caminho::kFonte) + "/" + relativo);
}

// A manual page's source with its line breaks and tab indents as single blanks, so that a name
// broken over two lines is still found.
std::string Corrido(std::string texto) {
  for (char &c : texto)
    if (c == '\n' || c == '\t') c = ' ';
  std::string r;
  for (const char c : texto)
    if (c != ' ' || r.empty() || r.back() != ' ') r += c;
  return r;
}

// What a program writes on standard output.
std::string Saida(const std::string &comando) {
  std::string r;
  FILE *p = popen(comando.c_str(), "r");
  if (p == nullptr) throw std::runtime_error("cannot run " + comando);
  char bloco[4096];
  for (size_t n; (n = fread(bloco, 1, sizeof bloco, p)) > 0;) r.append(bloco, n);
  pclose(p);
  return r;
}

const std::string kManualEn = "packaging/leiaute-cheque.1.scd";
const std::string kManualPt = "packaging/pt_BR/leiaute-cheque.1.scd";

TEST(Tabelas, CadaAchadoNaAjudaNosManuaisENoReadme) {
  const std::string ajuda = Corrido(Saida(std::string(caminho::kPrograma) + " --help"));
  const std::string en = Corrido(Fonte(kManualEn));
  const std::string pt = Corrido(Fonte(kManualPt));
  const std::string readme = Corrido(Fonte("README.md"));
  for (const auto &a : carga::kAchados) {
    SCOPED_TRACE(a.nome);
    // The help lists the ones that refuse a load, from the table itself.
    if (a.bloqueia) {
      EXPECT_NE(ajuda.find(a.nome), std::string::npos) << "--help";
    }
    EXPECT_NE(pt.find(a.nome), std::string::npos) << kManualPt;
    EXPECT_NE(en.find(a.name), std::string::npos) << kManualEn;
    EXPECT_NE(readme.find(a.name), std::string::npos) << "README.md";
  }
}

TEST(Tabelas, CadaEstadoNosManuaisENoReadme) {
  const std::string en = Fonte(kManualEn);
  const std::string pt = Fonte(kManualPt);
  const std::string readme = Fonte("README.md");
  for (const auto &e : linha_comando::saida::Explicacoes()) {
    SCOPED_TRACE(e.estados);
    // The README's table says each entry in the help's words.
    EXPECT_NE(readme.find(std::string("| ") + e.estados + " | " + e.texto + " |"),
              std::string::npos)
        << "README.md";
    std::stringstream numeros(e.estados);
    for (std::string n; std::getline(numeros, n, ',');) {
      n.erase(0, n.find_first_not_of(' '));
      EXPECT_NE(en.find("*" + n + "*"), std::string::npos) << kManualEn << ": " << n;
      EXPECT_NE(pt.find("*" + n + "*"), std::string::npos) << kManualPt << ": " << n;
    }
  }
}

// The options as --help gives them (made by CLI11 from the command line's definitions).
std::set<std::string> OpcoesDaAjuda() {
  const std::string ajuda = Saida(std::string(caminho::kPrograma) + " --help");
  std::set<std::string> r;
  const std::regex opcao(R"((^|\n)  (-[A-Za-z],)?(--[a-z][a-z-]*))");
  for (auto it = std::sregex_iterator(ajuda.begin(), ajuda.end(), opcao);
       it != std::sregex_iterator(); ++it)
    r.insert((*it)[3]);
  return r;
}

TEST(Tabelas, CadaOpcaoNosManuaisENoCompletar) {
  const auto opcoes = OpcoesDaAjuda();
  ASSERT_GE(opcoes.size(), 15u) << "the options were not read from --help";
  const std::string en = Fonte(kManualEn);
  const std::string pt = Fonte(kManualPt);
  const std::string completar = Fonte("packaging/completar/leiaute-cheque");
  for (const auto &o : opcoes) {
    SCOPED_TRACE(o);
    EXPECT_NE(en.find("*" + o + "*"), std::string::npos) << kManualEn;
    EXPECT_NE(pt.find("*" + o + "*"), std::string::npos) << kManualPt;
    EXPECT_TRUE(std::regex_search(completar, std::regex("[' \n]" + o + "[ '\n]"))) << "completar";
  }
}

TEST(Tabelas, CadaFalhaDoSimuladorNaAjudaNosManuaisENoCompletar) {
  const std::string ajuda = Saida(std::string(caminho::kSimulador) + " --help");
  const std::string en = Fonte("packaging/simulador-ecf.1.scd");
  const std::string pt = Fonte("packaging/pt_BR/simulador-ecf.1.scd");
  const std::string completar = Fonte("packaging/completar/simulador-ecf");
  for (const auto &f : simulador::kFalhas) {
    const std::string nome(f.nome);
    SCOPED_TRACE(nome);
    const bool conta = f.contagem != nullptr;
    EXPECT_NE(ajuda.find("      " + nome + (conta ? ":N " : " ")), std::string::npos) << "--help";
    // The manual's entry: "*silent*", or "*silent-after:*_N_" for one that takes a count.
    const std::string entrada = "\t*" + nome + (conta ? ":*_N_" : "*") + "\n";
    EXPECT_NE(en.find(entrada), std::string::npos) << "simulador-ecf.1.scd";
    EXPECT_NE(pt.find(entrada), std::string::npos) << "pt_BR/simulador-ecf.1.scd";
    EXPECT_TRUE(
        std::regex_search(completar, std::regex("[' ]" + nome + (conta ? ":" : "") + "[ ']")))
        << "completar";
  }
}

}  // namespace
