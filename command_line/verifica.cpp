#include "command_line/verifica.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "loading/leiaute.h"
#include "printer_link/texto.h"

namespace {

// "*38|" and the line must fit the 16-bit length that the exchange hands to the library.
constexpr size_t kMaiorLinha = INT16_MAX - 4;

struct Quebras {
  bool cr = false;
  bool lf = false;
};

// Which line-end bytes the file holds, in bounded memory whatever its size.
Quebras LeQuebras() {
  std::ifstream arquivo(NomeLeiaute, std::ios::binary);
  Quebras q;
  char bloco[4096];
  while (arquivo.read(bloco, sizeof bloco) || arquivo.gcount() > 0) {
    const std::string_view lido(bloco, static_cast<size_t>(arquivo.gcount()));
    q.cr = q.cr || lido.find('\r') != std::string_view::npos;
    q.lf = q.lf || lido.find('\n') != std::string_view::npos;
  }
  return q;
}

}  // namespace

std::vector<Achado> VerificaLeiaute() {
  std::vector<Achado> achados;
  try {
    TamanhoLeiaute();
  } catch (const std::overflow_error &) {
    achados.push_back({0, "tem " + std::to_string(std::filesystem::file_size(NomeLeiaute)) +
                              " bytes, acima do limite de 32767: uma carga falha antes de "
                              "enviar qualquer comando"});
  }

  LeitorLeiaute leitor;  // opens the file now, so that a missing one fails before the scan
  const Quebras quebras = LeQuebras();
  const bool soLf = quebras.lf && !quebras.cr;
  if (soLf)
    achados.push_back({0,
                       "tem quebras de linha LF mas nenhum CR: é lido como uma só linha e "
                       "enviado como um só comando"});

  std::map<std::u16string, int> primeira;  // bank code -> the first line that holds it
  int numero = 0;
  while (auto linha = leitor.ProximaLinha()) {
    ++numero;
    const std::u16string &texto = linha->Texto;
    if (texto.empty()) {
      achados.push_back({numero, "linha em branco: uma carga total a envia como um leiaute vazio"});
      continue;
    }
    if (texto.size() < 3)
      achados.push_back({numero, "linha com menos de três caracteres: código de banco \"" +
                                     Utf8(texto) + "\" incompleto"});
    const auto [onde, nova] = primeira.emplace(linha->Codigo, numero);
    if (!nova)
      achados.push_back(
          {numero, "código de banco \"" + Utf8(linha->Codigo) +
                       "\" repetido (primeira vez na linha " + std::to_string(onde->second) +
                       "): uma carga parcial envia só a linha " + std::to_string(onde->second)});
    if (texto.size() > kMaiorLinha)
      achados.push_back({numero, "linha de " + std::to_string(texto.size()) +
                                     " caracteres, longa demais para um comando (máximo " +
                                     std::to_string(kMaiorLinha) + ")"});
    if (texto.find(u'\t') != std::u16string::npos)
      achados.push_back({numero, "tabulação dentro da linha: é enviada ao ECF como está"});
    if (!soLf && texto.find(u'\n') != std::u16string::npos)
      achados.push_back(
          {numero, "LF sem CR dentro da linha: não a termina, é enviado ao ECF como parte dela"});
  }
  leitor.Fecha();
  if (numero == 0) achados.push_back({0, "está vazio: uma carga não envia nada"});
  return achados;
}
