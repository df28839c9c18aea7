// Runs a console program in a console of its own and reads back what the console shows, as
// characters: a console program for the tests under Wine.
//
//   leitor_console TELA.txt PROGRAMA [ARGS...]
//
// TELA.txt gets every line of the console's screen buffer in UTF-8, trailing blanks trimmed,
// blank lines dropped. Prints the program's exit status and the console's output mode before and
// after (the program leaves it as it was); ends with status 0 when the program ran and ended
// within two minutes.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/utf8_do_sistema.h"

namespace {

using teste::Utf8DoSistema;

HANDLE Abre(const wchar_t *nome) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};  // inherited by the program
  return CreateFileW(nome, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                     OPEN_EXISTING, 0, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
  if (argc < 3) {
    static_cast<void>(std::fprintf(stderr, "usage: leitor_console TELA.txt PROGRAMA [ARGS...]\n"));
    return 2;
  }
  // What this program prints goes where it was started; the console is for the program alone.
  HANDLE minhaSaida = GetStdHandle(STD_OUTPUT_HANDLE);
  FreeConsole();
  if (!AllocConsole()) {
    static_cast<void>(std::fprintf(stderr, "AllocConsole failed: %lu\n", GetLastError()));
    return 1;
  }
  HANDLE saida = Abre(L"CONOUT$"), entrada = Abre(L"CONIN$");
  if (saida == INVALID_HANDLE_VALUE || entrada == INVALID_HANDLE_VALUE) {
    static_cast<void>(std::fprintf(stderr, "no CONOUT$/CONIN$: %lu\n", GetLastError()));
    return 1;
  }
  // Wide enough that no line of the program's wraps (the window stays as it is).
  SetConsoleScreenBufferSize(saida, COORD{400, 200});
  DWORD modo = 0;
  GetConsoleMode(saida, &modo);
  const DWORD modoAntes = modo;

  std::wstring linha = L"\"" + std::wstring(argv[2]) + L"\"";
  for (int i = 3; i < argc; ++i) linha += L" \"" + std::wstring(argv[i]) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = entrada;
  si.hStdOutput = saida;
  si.hStdError = saida;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(argv[2], linha.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                      &pi)) {
    static_cast<void>(std::fprintf(stderr, "CreateProcessW failed: %lu\n", GetLastError()));
    return 1;
  }
  if (WaitForSingleObject(pi.hProcess, 120000) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 99);
    static_cast<void>(std::fprintf(stderr, "the program did not end within 120 s\n"));
    return 1;
  }
  DWORD status = 0;
  GetExitCodeProcess(pi.hProcess, &status);
  GetConsoleMode(saida, &modo);

  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(saida, &info)) {
    static_cast<void>(std::fprintf(stderr, "no screen buffer: %lu\n", GetLastError()));
    return 1;
  }
  std::ofstream tela(argv[1], std::ios::binary);
  for (SHORT y = 0; y < info.dwSize.Y; ++y) {
    std::wstring linhaTela(static_cast<size_t>(info.dwSize.X), L' ');
    DWORD lidos = 0;
    ReadConsoleOutputCharacterW(saida, linhaTela.data(), static_cast<DWORD>(linhaTela.size()),
                                COORD{0, y}, &lidos);
    linhaTela.resize(lidos);
    linhaTela.erase(linhaTela.find_last_not_of(L' ') + 1);
    if (!linhaTela.empty()) tela << Utf8DoSistema(linhaTela) << '\n';
  }
  const std::string relato = "status " + std::to_string(status) + ", output mode " +
                             std::to_string(modoAntes) + " before, " + std::to_string(modo) +
                             " after\n";
  DWORD escritos = 0;
  WriteFile(minhaSaida, relato.data(), static_cast<DWORD>(relato.size()), &escritos, nullptr);
  return tela.good() ? 0 : 1;
}
