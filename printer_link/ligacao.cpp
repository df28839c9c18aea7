// The lookup's part that is the same on every system: the library loaded once, each function
// resolved at its first call, every call made with the library's output kept off the program's.
#include "printer_link/ligacao.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "carregador.h"
#include "printer_link/texto.h"
#include "quorvel.h"

namespace ecf {

namespace {

// QUORVEL_DEBUG set (and not "0"), as the stand-in reads it for its own trace.
bool Rastreando() {
  const char *v = std::getenv("QUORVEL_DEBUG");
  return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

Modulo biblioteca = nullptr;
std::string caminhoBiblioteca;

Modulo Biblioteca() {
  if (biblioteca == nullptr) {
    try {
      biblioteca = AbreBiblioteca(caminhoBiblioteca);
    } catch (const std::exception &falha) {
      throw ErroLigacao(FalhaChamada::SemBiblioteca, falha.what());
    }
    if (Rastreando())
      (void)std::fprintf(stderr, "leiaute-cheque: biblioteca de comunicação com o ECF: %s\n",
                         caminhoBiblioteca.c_str());
  }
  return biblioteca;
}

// Resolves `nome` once; a failed lookup leaves `endereco` empty so that the next call retries.
template <typename F>
F Funcao(F &endereco, const char *nome) {
  if (endereco == nullptr) {
    Modulo m = Biblioteca();
    void *p = Simbolo(m, nome);
    if (p == nullptr)
      throw ErroLigacao(FalhaChamada::SemFuncao, std::string("Função ") + nome +
                                                     " não encontrada em " + NomeBiblioteca() +
                                                     " (" + UltimoErro() + ")");
    endereco = reinterpret_cast<F>(p);
  }
  return endereco;
}

ECFOpenSerial_t abre = nullptr;
ECFCloseSerial_t fecha = nullptr;
ECFWriteSerial_t escreve = nullptr;
ECFReadSerial_t le = nullptr;

// How many SaidaDaBiblioteca live, and the redirection of the outermost one: while any does, the
// calls made meanwhile share it.
int saidaCompartilhada = 0;
std::optional<SaidaParaErros> compartilhada;

// Around one call into the library: a redirection of its own, unless a SaidaDaBiblioteca holds
// one already.
class SaidaDaChamada {
 public:
  SaidaDaChamada() {
    if (saidaCompartilhada == 0) propria_.emplace();
  }

 private:
  std::optional<SaidaParaErros> propria_;
};

// The optional fifth function: looked up once for the library in use, which is never unloaded.
QuorvelUltimaAbertura_t ultimaAbertura = nullptr;
bool semUltimaAbertura = false;

Abertura::Falha FalhaDe(int16_t tipo) {
  switch (tipo) {
    case QUORVEL_ABERTURA_OK:
      return Abertura::Falha::Nenhuma;
    case QUORVEL_ABERTURA_SEM_PERMISSAO:
      return Abertura::Falha::SemPermissao;
    case QUORVEL_ABERTURA_AUSENTE:
      return Abertura::Falha::Ausente;
    case QUORVEL_ABERTURA_OCUPADA:
      return Abertura::Falha::Ocupada;
    default:
      return Abertura::Falha::Outra;
  }
}

// A buffer the library filled: up to its first zero byte.
void CortaNoZero(std::string &texto) {
  texto.resize(std::min(texto.find('\0'), texto.size()));
}

}  // namespace

std::string CaminhoBiblioteca() {
  return caminhoBiblioteca;
}

std::optional<Abertura> UltimaAbertura() {
  if (biblioteca == nullptr || semUltimaAbertura) return std::nullopt;
  if (ultimaAbertura == nullptr) {
    void *p = Simbolo(biblioteca, "QuorvelUltimaAbertura");
    if (p == nullptr) {
      semUltimaAbertura = true;
      return std::nullopt;
    }
    ultimaAbertura = reinterpret_cast<QuorvelUltimaAbertura_t>(p);
  }
  // A device path and a system's sentence fit; a longer one comes back cut.
  std::string dispositivo(4096, '\0');
  std::string motivo(1024, '\0');
  int16_t tipo = QUORVEL_ABERTURA_OK;
  {
    SaidaDaChamada saida;
    tipo = ultimaAbertura(dispositivo.data(), static_cast<int32_t>(dispositivo.size()),
                          motivo.data(), static_cast<int32_t>(motivo.size()));
  }
  CortaNoZero(dispositivo);
  CortaNoZero(motivo);
  return Abertura{FalhaDe(tipo), std::move(dispositivo), std::move(motivo)};
}

// The outermost one redirects, as one call would, and only then counts itself, so that the
// calls within see it.
SaidaDaBiblioteca::SaidaDaBiblioteca() {
  if (saidaCompartilhada == 0) compartilhada.emplace();
  ++saidaCompartilhada;
}

SaidaDaBiblioteca::~SaidaDaBiblioteca() {
  if (--saidaCompartilhada == 0) compartilhada.reset();
}

int16_t ECFOpenSerial(int32_t porta, int32_t velocidade, int32_t p3, int32_t p4, int32_t p5,
                      const std::u16string &tipo) {
  auto f = Funcao(abre, "ECFOpenSerial");
  const std::string t = ParaTexto8(tipo);
  SaidaDaChamada saida;
  return f(porta, velocidade, p3, p4, p5, t.c_str());
}

int16_t ECFCloseSerial() {
  auto f = Funcao(fecha, "ECFCloseSerial");
  SaidaDaChamada saida;
  return f();
}

int16_t ECFWriteSerial(const std::string &quadro, int16_t tamanho, const std::u16string &tipo) {
  auto f = Funcao(escreve, "ECFWriteSerial");
  const std::string t = ParaTexto8(tipo);
  SaidaDaChamada saida;
  return f(quadro.c_str(), tamanho, t.c_str());
}

int16_t ECFReadSerial(std::string &resposta, int32_t tamanho, const std::u16string &tipo) {
  auto f = Funcao(le, "ECFReadSerial");
  const std::string tipo8 = ParaTexto8(tipo);
  // Never lend the library fewer bytes than it is told it may write.
  if (tamanho > 0 && resposta.size() < static_cast<size_t>(tamanho))
    resposta.resize(static_cast<size_t>(tamanho), '\0');
  SaidaDaChamada saida;
  return f(resposta.data(), tamanho, tipo8.c_str());
}

}  // namespace ecf
