// The four functions of the printer-link library, looked up by name at run time.
//
// The library file (libQuorvel.so; Quorvel.dll on Windows) is loaded at the first call of any
// of them, never from the current directory: on Windows through the system's default search
// without it; elsewhere by its absolute path, from these folders in order: the absolute
// entries of LD_LIBRARY_PATH, the program's private folder (<program's folder>/../lib/
// leiaute-cheque), then the system's library folders. The first regular file of that name is
// the library (folders, FIFOs and devices of that name are passed over): when the loader
// rejects it (another architecture, a missing dependency, not a library), the call fails
// naming its path and the loader's reason, and no later folder is tried, so that a broken
// vendor library is never silently replaced by another one. Each function is resolved at its
// own first call and its address kept. A library or function that cannot be found or loaded
// makes that call throw ErroLigacao (a std::runtime_error) naming the file (with the folders
// searched) or the function, and the loader's reason; the next call tries again.
//
// The library's standard output is the program's standard error: whatever it prints while it
// loads or runs one of the four functions goes there, so that the program's own standard
// output (--json) stays the program's.
//
// With QUORVEL_DEBUG set (and not "0"), loading the library writes its path to standard error.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace ecf {

// Why a call into the library could not be made. Callers tell the causes apart by this, never
// by the message's words.
enum class FalhaChamada {
  SemBiblioteca,  // the library file was not found, or the loader rejected it
  SemFuncao,      // the library was loaded but does not export the function
};

// What a call of the four functions throws when it cannot be made: the message names the file
// (with the folders searched) or the function, and the loader's reason.
class ErroLigacao : public std::runtime_error {
 public:
  ErroLigacao(FalhaChamada causa, const std::string &mensagem)
      : std::runtime_error(mensagem), causa_(causa) {}
  FalhaChamada Causa() const { return causa_; }

 private:
  FalhaChamada causa_;
};

// The file name looked up, without a folder.
const char *NomeBiblioteca();

// The absolute path of the library in use (UTF-8 on Windows); empty while none is loaded.
std::string CaminhoBiblioteca();

// What the library says of its last ECFOpenSerial through the stand-in's optional export
// QuorvelUltimaAbertura (quorvel.h).
struct Abertura {
  enum class Falha { Nenhuma, SemPermissao, Ausente, Ocupada, Outra };
  Falha falha = Falha::Nenhuma;
  std::string dispositivo;  // "/dev/ttyUSB0", "COM2"; "" when the library named none
  std::string motivo;       // the system's text for the failure; "" when it opened
};

// The last open's account, when the library in use exports QuorvelUltimaAbertura; nothing when
// it does not (a vendor's library gives its result code alone) or no library is loaded. The
// function is looked up at the first call after the library was loaded and kept; this never
// loads the library and never throws.
std::optional<Abertura> UltimaAbertura();

// While one lives, the calls made meanwhile share one redirection of the library's standard
// output to the program's standard error instead of making one each: for a run of calls between
// which the program itself writes nothing on standard output (a command's write and its reads),
// which saves each call the system calls of its own. Nested ones do nothing more.
class SaidaDaBiblioteca {
 public:
  SaidaDaBiblioteca();
  ~SaidaDaBiblioteca();
  SaidaDaBiblioteca(const SaidaDaBiblioteca &) = delete;
  SaidaDaBiblioteca &operator=(const SaidaDaBiblioteca &) = delete;
};

int16_t ECFOpenSerial(int32_t porta, int32_t velocidade, int32_t p3, int32_t p4, int32_t p5,
                      const std::u16string &tipo);
int16_t ECFCloseSerial();
// `quadro`'s bytes are handed over as they are, followed by a zero byte; `tamanho` as given.
int16_t ECFWriteSerial(const std::string &quadro, int16_t tamanho, const std::u16string &tipo);
// Lends `resposta`'s bytes to the library (never fewer than `tamanho`: it is lengthened with
// zero bytes first) and leaves in it what the library wrote; when the function cannot be
// called, throws and leaves `resposta` untouched.
int16_t ECFReadSerial(std::string &resposta, int32_t tamanho, const std::u16string &tipo);

}  // namespace ecf
