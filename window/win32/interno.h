// What the files of the Win32 window share and nothing outside them uses: the window's class and
// style, the controls' identifiers, the bar's steps, twips in pixels, the text as Windows takes
// it, the colours, the message box, and what the window publishes for the tests' driver.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "window/descricao.h"

namespace janela_win32 {

// Form1's window class.
inline constexpr wchar_t kClasseForm1[] = L"LeiauteCheque.Form1";
inline constexpr DWORD kEstiloForm1 =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

// A control's identifier is this plus its form1::Controle's value: one for one, whatever the
// tab order, and read back without a search. Above 1001, the identifier that a combo box gives
// its own edit field (and 1000 its list), so that no child of the window shares one.
inline constexpr int kIdPrimeiroControle = 2000;

inline constexpr int IdDe(form1::Controle controle) {
  return kIdPrimeiroControle + static_cast<int>(controle);
}

// The control whose identifier `id` would be; none for an identifier outside the controls.
inline constexpr std::optional<form1::Controle> ControleDoId(int id) {
  const int i = id - kIdPrimeiroControle;
  if (i < 0 || i >= static_cast<int>(form1::kControles.size())) return std::nullopt;
  return static_cast<form1::Controle>(i);
}

// Sent to Form1 by the load's thread, LPARAM a std::function<void()>: run it on the window's
// thread (NaJanela).
inline constexpr UINT kMsgNaJanela = WM_APP + 1;

// Carries `f` out on the thread of `janela`: at once when called there; from another thread
// (the load's), through a message sent to the window, which its thread takes up in whatever
// message loop runs (the load's own, a message box's) while the caller waits; a failure is
// thrown again to the caller. The window's controls and state are touched on its thread only.
template <class F>
auto NaJanela(HWND janela, F &&f) -> std::invoke_result_t<F &> {
  using R = std::invoke_result_t<F &>;
  if (janela == nullptr || GetWindowThreadProcessId(janela, nullptr) == GetCurrentThreadId())
    return f();
  auto chama = [janela](auto &&corpo) {
    std::exception_ptr falha;
    bool feito = false;
    std::function<void()> pedido = [&] {
      feito = true;
      try {
        corpo();
      } catch (...) {
        falha = std::current_exception();  // no exception may cross the system's code
      }
    };
    SendMessageW(janela, kMsgNaJanela, 0, reinterpret_cast<LPARAM>(&pedido));
    if (falha) std::rethrow_exception(falha);
    if (!feito) throw std::runtime_error("A janela não atendeu a uma operação da carga.");
  };
  if constexpr (std::is_void_v<R>) {
    chama(f);
  } else {
    std::optional<R> resultado;
    chama([&] { resultado = f(); });
    return std::move(*resultado);
  }
}

// ProgressBar1's range: the float Max and Value are shown as Value / Max of this many steps.
inline constexpr int kPassosBarra = 1'000'000;

// Twips to pixels at `dpi`: 15 twips a pixel at 96 DPI, to the nearest pixel. The only place
// where the Win32 window turns twips into pixels.
int PixelsDeTwips(int twips, UINT dpi);

// Text as the wide Win32 functions take it and give it. wchar_t is 16 bits on Windows: the
// units of a std::u16string are those of a std::wstring, copied as they are. Any other text
// (UTF-8) becomes UTF-16 first through the program's one conversion, printer_link/texto.h.
inline std::wstring Largo(std::u16string_view texto) {
  return {texto.begin(), texto.end()};
}
inline std::u16string DeLargo(std::wstring_view texto) {
  return {texto.begin(), texto.end()};
}

// A colour of the description as Win32 reads it: 0x00BBGGRR is already a COLORREF, 0x800000nn
// is system colour nn.
COLORREF CorWin32(form1::Cor cor);
// Black or white, whichever reads better on `fundo`.
COLORREF TextoLegivelSobre(COLORREF fundo);

// caixa.cpp: the one place that shows a message box, modal over `dono` (nullptr: none).
void MostraCaixa(HWND dono, std::u16string_view texto, std::u16string_view titulo, UINT estilo);

// piloto.cpp: what the window tells the tests' driver (tests/windows_wine/piloto_form1.cpp),
// which reads it from another process; nothing in the program reads it.
void PublicaParaPiloto(HWND form1, UINT dpi, int alturaFonte);
void PublicaCargaParaPiloto(HWND form1, bool emCurso);

}  // namespace janela_win32
