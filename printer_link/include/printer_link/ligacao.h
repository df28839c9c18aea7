// The four functions of the printer-link library, looked up by name at run time.
//
// The library file (libQuorvel.so; Quorvel.dll on Windows) is loaded at the first call of any
// of them, never from the current directory: on Windows through the system's default search
// without it; elsewhere from the first of these folders that holds it, by its absolute path:
// the absolute entries of LD_LIBRARY_PATH in order, the program's private folder
// (<program's folder>/../lib/leiaute-cheque), then the system's library folders. Each function
// is resolved at its own first call and its address kept. A library or function that cannot be
// found makes that call throw std::runtime_error naming the file (with the folders searched) or
// the function, and the loader's reason; the next call tries again.
#pragma once

#include <cstdint>
#include <string>

namespace ecf {

// The file name looked up, without a folder.
const char *NomeBiblioteca();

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
