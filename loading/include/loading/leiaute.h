// The layout file "LEIAUTE.TXT": one cheque layout per line, each opening with the
// three-character code of its bank. Only ever read, by its relative name alone.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace carga {

inline constexpr const char *kNomeLeiaute = "LEIAUTE.TXT";

struct LinhaLeiaute {
  std::u16string Texto;   // the line less its leading and trailing spaces
  std::u16string Codigo;  // the first three characters of Texto (fewer if it is shorter)
  // Texto's bytes as the file holds them: what is sent to the printer, never converted back
  // from Texto, so that no byte depends on the code page's round trip.
  std::string bytes;
  int numero = 0;  // the line's number in the file, from 1
};

// A leading UTF-8 byte order mark, which an editor writes when it saves "UTF-8 with BOM". The
// reader drops it from the first line: it is never part of a bank code nor sent to the printer.
inline constexpr std::string_view kMarcaBom = "\xEF\xBB\xBF";

// Byte length of the file; throws when it is missing or unreadable, and std::overflow_error
// when it is longer than 32,767 bytes.
int16_t TamanhoLeiaute();

// Reads the file line by line through a handle of its own, holding only the current line.
class LeitorLeiaute {
 public:
  // Livre reads the whole file, whatever its size. Carga hands out no byte past the first
  // 32,767: the file may grow after its length was taken, or report a length of 0 and hold
  // more (a /proc file), so the limit is held while reading; reading past it throws
  // std::overflow_error.
  enum class Uso { Livre, Carga };

  // Throws when the file cannot be opened or is not a regular file (a folder, a FIFO, a
  // device); never blocks.
  explicit LeitorLeiaute(Uso uso = Uso::Livre);
  // Reads lines out of bytes already in memory, by the same rules; `bytes` must outlive it.
  explicit LeitorLeiaute(std::string_view bytes);
  LeitorLeiaute(const LeitorLeiaute &) = delete;
  LeitorLeiaute &operator=(const LeitorLeiaute &) = delete;
  ~LeitorLeiaute();  // closes the file if Fecha was not called

  // The next line, or nothing at the end of the file. Throws when the file cannot be read
  // (a folder named LEIAUTE.TXT opens on some systems and fails here), or after Fecha.
  std::optional<LinhaLeiaute> ProximaLinha();
  // The next line's Codigo alone, or nothing at the end of the file. Holds at most three bytes
  // of the line whatever its length, so a file of any size is read in bounded memory.
  std::optional<std::u16string> ProximoCodigo();
  void Fecha();

 private:
  int Byte();     // the next byte, or EOF; throws on a read error
  int Proximo();  // Byte, less a leading byte order mark
  // Hands each byte of the next line to `porByte` and takes its end; false at end of file.
  template <typename PorByte>
  bool Percorre(PorByte porByte);

  // stdio rather than a stream: a read error keeps its errno, so the message can name it.
  std::FILE *arquivo_ = nullptr;
  std::uintmax_t limite_;     // bytes that may be handed out
  std::uintmax_t lidos_ = 0;  // bytes taken from the file so far
  std::string_view memoria_;  // the bytes read when there is no file
  std::string pendente_;      // bytes read ahead (past a CR, or a BOM that was not one)
  bool inicio_ = true;        // nothing handed out yet: a BOM may come
  bool fechado_ = false;
  int linhas_ = 0;  // lines handed out so far
};

// LEIAUTE.TXT as a load reads it: once, whole, into memory (at most 32,767 bytes). The check,
// the log's fingerprint, the count of commands and the run all work on these bytes, so a file
// rewritten during a load cannot make them disagree.
class ArquivoLeiaute {
 public:
  // Reads the file of the current folder. Throws when it is missing (naming the folder searched)
  // or unreadable, and std::overflow_error when it holds more than 32,767 bytes, also when it
  // grows past them while it is read; a file far over the limit is not read to its end.
  static ArquivoLeiaute Le();
  // The same rules over bytes at hand; std::overflow_error above 32,767 bytes.
  explicit ArquivoLeiaute(std::string bytes);

  const std::string &Bytes() const { return bytes_; }  // the file's bytes, a BOM included
  int16_t Tamanho() const { return static_cast<int16_t>(bytes_.size()); }
  const std::vector<LinhaLeiaute> &Linhas() const { return linhas_; }
  // The SHA-256 of Bytes() in lowercase hex, worked out once when the file is read.
  const std::string &Sha256() const { return sha256_; }

 private:
  std::string bytes_;
  std::vector<LinhaLeiaute> linhas_;
  std::string sha256_;
};

// The Codigo of every line, in file order: blank lines give empty entries, repeats stay.
// Reads the whole file, whatever its size, holding at most three bytes of any one line: its
// memory is the list itself (one short entry per line), never a line's length.
std::vector<std::u16string> CodigosBanco();

}  // namespace carga
