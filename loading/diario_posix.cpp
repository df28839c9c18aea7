#include <grp.h>
#include <sys/stat.h>
#include <sys/uio.h>
// Without the source file, line and function of the call in every entry: they say nothing to a
// reader of the trail.
#define SD_JOURNAL_SUPPRESS_LOCATION
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "diario_envio.h"
#include "loading/diario.h"
#include "loading/registro.h"

namespace carga::diario {

namespace {

std::string Causa(int erro) {
  return std::generic_category().message(erro);
}

bool Existe(const char *caminho) {
  struct stat st {};
  return stat(caminho, &st) == 0;
}

// Whether the journal lets this user read every user's entries: root, or a member of adm or
// systemd-journal (the groups that own its files).
bool LeTudo() {
  if (geteuid() == 0) return true;
  std::vector<gid_t> grupos(static_cast<size_t>(getgroups(0, nullptr)) + 1);
  const int n = getgroups(static_cast<int>(grupos.size()), grupos.data());
  grupos.resize(n < 0 ? 0 : static_cast<size_t>(n));
  grupos.push_back(getegid());
  for (const char *nome : {"adm", "systemd-journal"}) {
    const group *g = getgrnam(nome);
    if (g == nullptr) continue;
    for (const gid_t gid : grupos)
      if (gid == g->gr_gid) return true;
  }
  return false;
}

// Most entries of ours that one reading looks at: a user who floods the journal with entries
// under our name cannot make --historico walk it for ever.
constexpr size_t kMaisEntradas = 100000;

}  // namespace

std::string EnviaCampos(const std::vector<std::string> &campos) {
  std::vector<iovec> partes;
  partes.reserve(campos.size());
  for (const auto &c : campos)
    partes.push_back({const_cast<char *>(c.data()), c.size()});  // NOLINT: read only
  const int r = sd_journal_sendv(partes.data(), static_cast<int>(partes.size()));
  // No socket to send to: this system runs no journal, which is no fault of the load.
  if (r >= 0 || r == -ENOENT || r == -ECONNREFUSED) return "";
  return Causa(-r);
}

bool Suportado() {
  return true;
}

Leitura Ultimas(size_t n) {
  Leitura r;
  // The journal files of another folder, read in place of the system's (the tests point it at
  // their own, so that they neither see nor depend on the machine's); a folder not there holds
  // none. Only what is read changes: loads still go to the system's journal.
  const char *outra = std::getenv("LEIAUTE_DIARIO_PASTA");
  const bool daPasta = outra != nullptr && outra[0] == '/';
  if (daPasta && !Existe(outra)) {
    r.estado = Leitura::Estado::Lido;
    return r;
  }
  if (!daPasta && !Existe("/run/systemd/journal/socket") && !Existe("/run/log/journal") &&
      !Existe("/var/log/journal"))
    return r;  // SemDiario
  sd_journal *aberto = nullptr;
  const int e = daPasta ? sd_journal_open_directory(&aberto, outra, 0)
                        : sd_journal_open(&aberto, SD_JOURNAL_LOCAL_ONLY);
  if (e < 0) {
    r.estado = Leitura::Estado::Falhou;
    r.causa = Causa(-e);
    return r;
  }
  std::unique_ptr<sd_journal, decltype(&sd_journal_close)> j(aberto, &sd_journal_close);
  r.estado = Leitura::Estado::Lido;
  r.soDoUsuario = !daPasta && !LeTudo();
  // A load's line may be long (one entry per command): take each field whole.
  sd_journal_set_data_threshold(j.get(), registro::kMaiorLinha + 64);
  const std::string filtro = std::string("SYSLOG_IDENTIFIER=") + kIdentificador;
  int f = sd_journal_add_match(j.get(), filtro.data(), filtro.size());
  if (f >= 0) f = sd_journal_seek_tail(j.get());
  if (f < 0) {
    r.estado = Leitura::Estado::Falhou;
    r.causa = Causa(-f);
    return r;
  }
  size_t vistas = 0;
  while (r.entradas.size() < n && vistas++ < kMaisEntradas) {
    const int p = sd_journal_previous(j.get());
    if (p == 0) break;
    if (p < 0) {
      r.estado = Leitura::Estado::Falhou;
      r.causa = Causa(-p);
      return r;
    }
    std::map<std::string, std::string> campos;
    for (const char *nome : {"SYSLOG_IDENTIFIER", "_UID", "LEIAUTE_LINHA"}) {
      const void *dado = nullptr;
      size_t tamanho = 0;
      if (sd_journal_get_data(j.get(), nome, &dado, &tamanho) < 0) continue;
      const std::string_view texto(static_cast<const char *>(dado), tamanho);
      const size_t igual = texto.find('=');
      if (igual != std::string_view::npos) campos[nome] = std::string(texto.substr(igual + 1));
    }
    if (auto entrada = DeCampos(campos))
      r.entradas.push_front(std::move(*entrada));
    else
      ++r.ruins;
  }
  return r;
}

}  // namespace carga::diario
