// The exit statuses as --help lists them and as the manual page's source (scdoc) explains
// them, read into one form so that the two can be compared: each entry's statuses ("129 130
// 143") and its text.
#pragma once

#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace teste {

using Estados = std::map<std::string, std::string>;  // statuses -> the entry's text

// --help's "Estado de saída:" section: an entry opens with its statuses at two blanks, then two
// blanks or a new line, its text running on in lines of seven blanks.
inline Estados EstadosDaAjuda(const std::string &ajuda) {
  const std::string titulo = "Estado de saída:\n";
  const size_t inicio = ajuda.find(titulo);
  if (inicio == std::string::npos) throw std::runtime_error("no exit statuses in --help");
  std::istringstream secao(ajuda.substr(inicio + titulo.size()));
  Estados r;
  std::string chave, linha;
  while (std::getline(secao, linha) && !linha.empty()) {
    if (linha.starts_with("       ")) {
      r[chave] += " " + linha.substr(7);
      continue;
    }
    if (!linha.starts_with("  ")) throw std::runtime_error("unexpected line in --help: " + linha);
    const size_t fim = linha.find("  ", 2);
    chave.clear();
    for (const char c : linha.substr(2, fim == std::string::npos ? fim : fim - 2))
      chave += c == ',' ? "" : std::string(1, c);
    r[chave] = fim == std::string::npos ? "" : linha.substr(linha.find_first_not_of(' ', fim));
  }
  return r;
}

// The manual's "# <titulo>" section: an entry opens with its statuses in bold ("*129*, *130*"),
// its text in the tab-indented lines that follow.
inline Estados EstadosDoManual(const std::string &scd, const std::string &titulo) {
  const size_t inicio = scd.find("\n# " + titulo + "\n");
  if (inicio == std::string::npos) throw std::runtime_error("no section " + titulo);
  const size_t fim = scd.find("\n# ", inicio + 1);
  std::istringstream secao(scd.substr(inicio, fim - inicio));
  Estados r;
  std::string chave, linha;
  while (std::getline(secao, linha)) {
    if (linha.starts_with("\t")) {
      r[chave] += " " + linha.substr(1);
    } else if (linha.starts_with("*")) {
      chave.clear();
      for (const char c : linha)
        if (std::isdigit(static_cast<unsigned char>(c)) || c == ' ') chave += c;
    }
  }
  return r;
}

// A text as its words: scdoc's marks (*, _, \) and punctuation gone, ASCII letters in lower
// case; with `semParenteses`, what is between parentheses gone too.
inline std::string Palavras(const std::string &texto, bool semParenteses) {
  std::string r;
  int dentro = 0;
  for (const char c : texto) {
    if (c == '(') ++dentro;
    const bool fora = dentro == 0 || !semParenteses;
    if (c == ')' && dentro > 0) --dentro;
    if (!fora) continue;
    if (std::string_view("*_\\\"()").find(c) != std::string_view::npos) continue;
    const bool separa = std::string_view(" \t\n,;:.").find(c) != std::string_view::npos;
    if (separa) {
      if (!r.empty() && r.back() != ' ') r += ' ';
    } else {
      r += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  if (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}

inline std::set<std::string> ConjuntoDePalavras(const std::string &texto) {
  std::istringstream s(Palavras(texto, false));
  std::set<std::string> r;
  for (std::string p; s >> p;) r.insert(p);
  return r;
}

// What of the help's entry `ajuda` the manual's entry `manual` does not say: each of its
// clauses (between semicolons, parentheses aside) in the same words and order, each quoted
// message byte for byte, and every word at all. Empty when it says it all.
inline std::vector<std::string> FaltaNoManual(const std::string &ajuda, const std::string &manual) {
  std::vector<std::string> falta;
  const std::string corrido = " " + Palavras(manual, true) + " ";
  std::istringstream clausulas(ajuda);
  for (std::string c; std::getline(clausulas, c, ';');)
    if (const std::string p = Palavras(c, true);
        !p.empty() && corrido.find(" " + p + " ") == std::string::npos)
      falta.push_back("clause: " + p);
  for (size_t a = ajuda.find('"'); a != std::string::npos; a = ajuda.find('"', a + 1)) {
    const size_t b = ajuda.find('"', a + 1);
    if (b == std::string::npos) break;
    const std::string citado = ajuda.substr(a, b - a + 1);
    if (manual.find(citado) == std::string::npos) falta.push_back("message: " + citado);
    a = b;
  }
  const auto doManual = ConjuntoDePalavras(manual);
  for (const auto &p : ConjuntoDePalavras(ajuda))
    if (!doManual.contains(p)) falta.push_back("word: " + p);
  return falta;
}

}  // namespace teste
