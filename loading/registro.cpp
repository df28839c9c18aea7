#include "loading/registro.h"

#include <cstring>
#include <ctime>
#include <iostream>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "loading/utf8.h"

namespace registro {

namespace {

std::string AgoraUtc() {
  const std::time_t agora = std::time(nullptr);
  std::tm tm{};
#ifdef _WIN32
  gmtime_s(&tm, &agora);
#else
  gmtime_r(&agora, &tm);
#endif
  char texto[32];
  const size_t n = std::strftime(texto, sizeof texto, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return std::string(texto, n);
}

void AnexaOuAvisa(const Resumo &resumo, const std::string &origem) {
  static bool avisou = false;  // one report per process: the next loads would say the same
  try {
    Anexa(resumo, origem);
  } catch (const std::exception &falha) {
    if (!avisou) std::cerr << "Registro de cargas não gravado: " << falha.what() << '\n';
    avisou = true;
  }
}

[[noreturn]] void FalhaRegistro(const std::filesystem::path &caminho, int erro) {
  throw std::runtime_error(caminho.string() + ": " + std::generic_category().message(erro));
}

#ifndef _WIN32
// mkdir -p with 0700 for every folder it creates: the log tells which printers were loaded.
void CriaPastas(const std::filesystem::path &pasta) {
  std::filesystem::path atual;
  for (const auto &parte : pasta) {
    atual /= parte;
    if (mkdir(atual.c_str(), 0700) != 0 && errno != EEXIST) FalhaRegistro(atual, errno);
  }
  struct stat st {};
  if (stat(pasta.c_str(), &st) != 0) FalhaRegistro(pasta, errno);
  if (!S_ISDIR(st.st_mode)) FalhaRegistro(pasta, ENOTDIR);
}
#endif

}  // namespace

nlohmann::json ParaJson(const Resumo &resumo) {
  const carga::Resultado &r = resumo.resultado;
  nlohmann::json comandos = nlohmann::json::array();
  for (const auto &c : r.comandos)
    comandos.push_back({{"codigo", Utf8(c.codigo)}, {"resultado", c.resultado}});
  return {
      {"tipo", resumo.pedido.tipo == carga::Tipo::Total ? "Total" : "Parcial"},
      {"banco", Utf8(resumo.pedido.banco)},
      {"porta", resumo.pedido.porta},
      {"velocidade", resumo.pedido.velocidade},
      {"enviados", r.comandos.size()},
      {"nao_confirmados", r.naoConfirmados},
      {"mensagem", r.mensagem},
      {"status", r.status},
      {"comandos", std::move(comandos)},
  };
}

#ifdef _WIN32
// The user's local application data, never roamed to other machines: the log is this one's.
std::filesystem::path CaminhoRegistro() {
  const wchar_t *local = _wgetenv(L"LOCALAPPDATA");
  if (local == nullptr || !std::filesystem::path(local).is_absolute())
    throw std::runtime_error("LOCALAPPDATA não indica uma pasta absoluta");
  return std::filesystem::path(local) / L"leiaute-cheque" / L"cargas.jsonl";
}
#else
std::filesystem::path CaminhoRegistro() {
  const char *estado = std::getenv("XDG_STATE_HOME");
  std::filesystem::path base;
  // A relative XDG_STATE_HOME is invalid and must be ignored.
  if (estado != nullptr && std::filesystem::path(estado).is_absolute()) {
    base = estado;
  } else {
    const char *casa = std::getenv("HOME");
    if (casa == nullptr || !std::filesystem::path(casa).is_absolute())
      throw std::runtime_error("nem XDG_STATE_HOME nem HOME indicam uma pasta absoluta");
    base = std::filesystem::path(casa) / ".local" / "state";
  }
  return base / "leiaute-cheque" / "cargas.jsonl";
}
#endif

void Anexa(const Resumo &resumo, const std::string &origem) {
  nlohmann::json linha = ParaJson(resumo);
  linha["inicio"] = resumo.inicio;
  linha["origem"] = origem;
  // A failure's text may carry bytes of the system's own locale: never let it stop the line.
  const std::string texto =
      linha.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';

  const std::filesystem::path caminho = CaminhoRegistro();
#ifdef _WIN32
  std::error_code erroPasta;
  std::filesystem::create_directories(caminho.parent_path(), erroPasta);
  if (erroPasta) FalhaRegistro(caminho.parent_path(), erroPasta.value());
  // A handle opened for appending only: the system puts every write at the end of the file, so
  // two programs appending at once each land a whole line, as with O_APPEND.
  HANDLE h = CreateFileW(caminho.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    throw std::runtime_error(caminho.string() + ": " +
                             std::system_category().message(static_cast<int>(GetLastError())));
  DWORD escritos = 0;
  const BOOL ok = WriteFile(h, texto.data(), static_cast<DWORD>(texto.size()), &escritos, nullptr);
  const DWORD erro = GetLastError();
  CloseHandle(h);
  if (ok == 0)
    throw std::runtime_error(caminho.string() + ": " +
                             std::system_category().message(static_cast<int>(erro)));
  if (escritos != texto.size()) FalhaRegistro(caminho, ENOSPC);
#else
  CriaPastas(caminho.parent_path());
  const int fd = open(caminho.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) FalhaRegistro(caminho, errno);
  // O_APPEND makes the seek to the end and the write one step: two programs appending at once
  // each land a whole line.
  const ssize_t n = write(fd, texto.data(), texto.size());
  const int erro = errno;
  close(fd);
  if (n < 0) FalhaRegistro(caminho, erro);
  if (static_cast<size_t>(n) != texto.size()) FalhaRegistro(caminho, ENOSPC);
#endif
}

Resumo CargaRegistrada(carga::Andamento &andamento, const Pedido &pedido, const std::string &origem,
                       const std::atomic<int> *parada) {
  Resumo resumo{pedido, AgoraUtc(), {}};
  resumo.resultado = carga::CargaLeiaute(andamento, pedido.tipo, pedido.banco, parada);
  if (resumo.resultado.leuArquivo) AnexaOuAvisa(resumo, origem);
  return resumo;
}

}  // namespace registro
