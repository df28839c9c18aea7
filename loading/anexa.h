// Where the load log lives, how a line reaches it, and what the system tells of the moment and
// the machine for each line: one file for each system (anexa_posix.cpp, anexa_win.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

namespace carga::registro {

// Appends `linha` (one whole line, its end included) to the file at `caminho`, creating the
// file and its folders (private to the user) when missing. The line lands whole or not at all,
// never where another program's line is being written, and on a line of its own: after a last
// line left without its end, a line end goes first. Only a regular file is written, never
// through a symbolic link; nothing here blocks. Throws std::runtime_error naming the file and
// the cause.
void AnexaLinha(const std::filesystem::path &caminho, const std::string &linha);

// `instante` in local time with its offset from UTC: "2026-12-13T18:02:11-03:00"; "" when the
// system cannot tell it.
std::string HoraLocal(std::time_t instante);

// The system's half of HoraLocal: `instante`'s local fields and their offset from UTC in
// minutes east, summer time included; false when the system cannot tell them.
bool TempoLocal(std::time_t instante, std::tm &local, long &desvioMinutos);

// The machine's host name, UTF-8; "" when the system gives none.
std::string NomeMaquina();

// The bytes of the regular file at `caminho` when it holds at most `limite` of them; false
// when it is missing, unreadable, not a regular file (nothing here blocks on a FIFO) or
// longer.
bool LeArquivoComum(const std::filesystem::path &caminho, uintmax_t limite, std::string &bytes);

// Opens the regular file at `caminho` for reading in binary, never waiting (a FIFO in its
// place is refused at once); nullptr when there is no such file. Throws std::runtime_error
// naming the file and the cause when it is there but cannot be read.
std::FILE *AbreParaLer(const std::filesystem::path &caminho);

// The size of the file open in `f`, and `tamanho` bytes of it read at `posicao` (which the file
// holds: a shorter read is a failure). Both throw std::runtime_error naming `caminho`.
uintmax_t TamanhoAberto(std::FILE *f, const std::filesystem::path &caminho);
void LeEm(std::FILE *f, const std::filesystem::path &caminho, uintmax_t posicao, char *destino,
          size_t tamanho);

}  // namespace carga::registro
