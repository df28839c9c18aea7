/*
 * Turns a load's JSON log line into the "KEY=value" fields of a system journal entry, and turns
 * fields read back from the journal into an Entrada again. Campos builds a readable MESSAGE, a
 * priority by status, upper-cased LEIAUTE_ copies of each field, and the whole line under
 * LEIAUTE_LINHA. DeCampos keeps only entries with our SYSLOG_IDENTIFIER, a numeric _UID and a
 * LEIAUTE_LINHA that passes the log's size, depth and load checks. Missing or mistyped fields
 * become empty text, never a failure.
 */
#include "loading/diario.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <string_view>

#include "diario_envio.h"
#include "loading/registro.h"

namespace carga::diario {

namespace {

// A missing key or a non-string value gives "", so the message keeps its shape with a blank in
// that place.
std::string Texto(const nlohmann::json &j, const char *chave) {
  const auto it = j.find(chave);
  return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

// Only integers count: a float or a string gives "". Unsigned values are read as unsigned long
// long, so a count above the signed range is not wrapped.
std::string Numero(const nlohmann::json &j, const char *chave) {
  const auto it = j.find(chave);
  if (it == j.end() || !it->is_number_integer()) return "";
  return it->is_number_unsigned() ? std::to_string(it->get<unsigned long long>())
                                  : std::to_string(it->get<long long>());
}

// What a person reads in journalctl: the load, where, by which front end, and how it ended.
std::string Mensagem(const nlohmann::json &j) {
  std::string m = "Carga " + Texto(j, "tipo");
  if (const std::string banco = Texto(j, "banco"); !banco.empty()) m += " " + banco;
  m += " (" + Texto(j, "origem") + ") em " + Texto(j, "pasta");
  if (const std::string d = Texto(j, "dispositivo"); !d.empty()) m += ", ECF em " + d;
  m += ": " + Texto(j, "mensagem") + " (status " + Numero(j, "status") + ", " +
       Numero(j, "enviados") + " de " + Numero(j, "previstos") + " enviados, " +
       Numero(j, "nao_confirmados") + " não confirmados)";
  return m;
}

}  // namespace

std::vector<std::string> Campos(const nlohmann::json &linha, const std::string &texto) {
  std::vector<std::string> c;
  c.push_back("MESSAGE=" + Mensagem(linha));
  // info (6) for a load that ended well, warning (4) for any other outcome.
  c.push_back(std::string("PRIORITY=") + (Numero(linha, "status") == "0" ? "6" : "4"));
  c.push_back(std::string("SYSLOG_IDENTIFIER=") + kIdentificador);
  for (const char *chave :
       {"status", "enviados", "previstos", "nao_confirmados", "porta", "velocidade"})
    c.push_back("LEIAUTE_" + std::string(chave) + "=" + Numero(linha, chave));
  for (const char *chave : {"tipo", "banco", "pasta", "sha256", "dispositivo", "biblioteca",
                            "rotulo", "inicio", "fim", "origem", "versao", "mensagem"})
    c.push_back("LEIAUTE_" + std::string(chave) + "=" + Texto(linha, chave));
  // The journal's field names are upper case.
  for (auto &campo : c)
    for (size_t i = 0; i < campo.size() && campo[i] != '='; ++i)
      if (campo[i] >= 'a' && campo[i] <= 'z') campo[i] = static_cast<char>(campo[i] - 'a' + 'A');
  // The line's text as given, not reserialised from the parsed JSON, so reading it back yields the
  // log's own bytes.
  c.push_back("LEIAUTE_LINHA=" + texto);
  return c;
}

std::optional<Entrada> DeCampos(const std::map<std::string, std::string> &campos) {
  const auto campo = [&](const char *nome) -> const std::string * {
    const auto it = campos.find(nome);
    return it == campos.end() ? nullptr : &it->second;
  };
  const std::string *identificador = campo("SYSLOG_IDENTIFIER");
  const std::string *uid = campo("_UID");
  const std::string *linha = campo("LEIAUTE_LINHA");
  if (identificador == nullptr || *identificador != kIdentificador || uid == nullptr ||
      linha == nullptr)
    return std::nullopt;
  Entrada e;
  const char *fim = uid->data() + uid->size();
  // The whole text must be digits: "12x" stops at 'x', so `ate` is not `fim` and the entry is
  // dropped.
  const auto [ate, erro] = std::from_chars(uid->data(), fim, e.uid);
  if (uid->empty() || erro != std::errc() || ate != fim) return std::nullopt;
  // Length and nesting are checked before parsing, so an oversized or deeply nested line never
  // reaches the parser.
  if (linha->size() > registro::kMaiorLinha ||
      !registro::ProfundidadeAte(*linha, registro::kMaiorProfundidade))
    return std::nullopt;
  // With exceptions off, text that is not JSON comes back discarded instead of throwing.
  const auto j = nlohmann::json::parse(*linha, nullptr, false);
  if (j.is_discarded() || !registro::EhCarga(j)) return std::nullopt;
  e.linha = *linha;
  return e;
}

}  // namespace carga::diario
