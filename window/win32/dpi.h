// The per-monitor DPI functions of Windows 10 (1607), looked up at run time so that the program
// starts on Windows 7 SP1 and 8.1, where each falls back to the system-wide DPI's own function.
// Nothing else in the window calls a function newer than Windows 7: the import-table check
// (tests/windows_wine/importacoes.sh) fails the build's tests on one.
#pragma once

#include <windows.h>

namespace janela_win32 {

// The DPI the window is laid out at: its monitor's (GetDpiForWindow), or the system's
// (GetDeviceCaps LOGPIXELSX) where the system knows no per-monitor DPI.
UINT DpiDaJanela(HWND janela);

// The non-client metrics (the message font) at `dpi`.
NONCLIENTMETRICSW MetricasNaoCliente(UINT dpi);

// GetSystemMetrics at `dpi`.
int MetricaDoSistema(int indice, UINT dpi);

// The window rectangle of a client rectangle `r`, at `dpi`.
void AjustaRetangulo(RECT &r, DWORD estilo, DWORD estiloEstendido, UINT dpi);

}  // namespace janela_win32
