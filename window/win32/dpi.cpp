// Windows 10's DPI functions when the system has them, Windows 7's otherwise. On a system
// without per-monitor DPI every window is at the system's DPI, which the older functions
// already scale to; a value asked at another DPI is scaled from it.
#include "dpi.h"

namespace janela_win32 {

namespace {

// A function of user32.dll by name, or null where this Windows lacks it. user32 is loaded by
// the time a window exists; GetModuleHandleW takes no reference and loads nothing.
template <typename F>
F DoUser32(const char *nome) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  // The address as the function's own type: the cast through void (*)() keeps -Wcast-function-type
  // quiet about a FARPROC, which has no parameters.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(user32, nome)));
}

using GetDpiForWindowF = UINT(WINAPI *)(HWND);
using SystemParametersInfoForDpiF = BOOL(WINAPI *)(UINT, UINT, PVOID, UINT, UINT);
using GetSystemMetricsForDpiF = int(WINAPI *)(int, UINT);
using AdjustWindowRectExForDpiF = BOOL(WINAPI *)(LPRECT, DWORD, BOOL, DWORD, UINT);

// The system's DPI, which the pre-Windows 10 functions scale to.
UINT DpiDoSistema() {
  HDC tela = GetDC(nullptr);
  const int dpi = tela != nullptr ? GetDeviceCaps(tela, LOGPIXELSX) : 0;
  if (tela != nullptr) ReleaseDC(nullptr, tela);
  return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

// `valor`, given at the system's DPI, at `dpi`.
int NaDpi(int valor, UINT dpi) {
  const UINT sistema = DpiDoSistema();
  return dpi == sistema ? valor : MulDiv(valor, static_cast<int>(dpi), static_cast<int>(sistema));
}

}  // namespace

UINT DpiDaJanela(HWND janela) {
  static const auto f = DoUser32<GetDpiForWindowF>("GetDpiForWindow");
  if (f != nullptr) {
    if (const UINT dpi = f(janela); dpi != 0) return dpi;
  }
  return DpiDoSistema();
}

NONCLIENTMETRICSW MetricasNaoCliente(UINT dpi) {
  static const auto f = DoUser32<SystemParametersInfoForDpiF>("SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metricas{};
  metricas.cbSize = sizeof metricas;
  if (f != nullptr && f(SPI_GETNONCLIENTMETRICS, sizeof metricas, &metricas, 0, dpi))
    return metricas;
  metricas = {};
  metricas.cbSize = sizeof metricas;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metricas, &metricas, 0);
  metricas.lfMessageFont.lfHeight = NaDpi(metricas.lfMessageFont.lfHeight, dpi);
  return metricas;
}

int MetricaDoSistema(int indice, UINT dpi) {
  static const auto f = DoUser32<GetSystemMetricsForDpiF>("GetSystemMetricsForDpi");
  if (f != nullptr) return f(indice, dpi);
  return NaDpi(GetSystemMetrics(indice), dpi);
}

void AjustaRetangulo(RECT &r, DWORD estilo, DWORD estiloEstendido, UINT dpi) {
  static const auto f = DoUser32<AdjustWindowRectExForDpiF>("AdjustWindowRectExForDpi");
  if (f != nullptr && f(&r, estilo, FALSE, estiloEstendido, dpi)) return;
  // The frame at the system's DPI: on a system without per-monitor DPI, the window's own.
  AdjustWindowRectEx(&r, estilo, FALSE, estiloEstendido);
}

}  // namespace janela_win32
