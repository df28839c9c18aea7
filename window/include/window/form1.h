// Form1: the program's only window without its toolkit. It owns the port settings, builds the
// window through its toolkit from the fixed description (window/descricao.h), runs the
// handlers of its events and reports a failure that a handler does not catch. The toolkit
// (window/toolkit.h) hands it every event.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "window/descricao.h"
#include "window/toolkit.h"

namespace form1 {

class Form1 {
 public:
  // Builds the window through `toolkit` (Toolkit::Cria), which must outlive Form1.
  explicit Form1(Toolkit &toolkit);
  Form1(const Form1 &) = delete;
  Form1 &operator=(const Form1 &) = delete;

  // Events, as the toolkit raises them. Each runs its handler; a failure that the handler does
  // not catch is reported in a box with the critical icon, the application's title and the
  // failure's text, and the window stays.
  // Load, before the window is first shown: false when Form_Load failed (already reported),
  // and the program is then to end with status 1.
  bool Carrega();
  // A click on a button or an option: its handler, if it has one.
  void Click(Controle controle);
  // Unload: the window always closes.
  void Descarrega();

  // The controls whose clicks have a handler, in the order of the handler table.
  static std::span<const Controle> ControlesComTratador();

  // Port settings, 0 until the operator chooses.
  int32_t PortaSerial = 0;
  int32_t VelocidadeSerial = 0;
  int16_t RetornoAbre = 0;
  // Port and speed of the last open that succeeded: what the load log says a load went to.
  int32_t portaAberta = 0;
  int32_t velocidadeAberta = 0;
  // The library and device of the open link, for the load log.
  std::string bibliotecaAberta;
  std::string dispositivoAberto;

  // The handlers.
  void Form_Load();
  void Form_Unload();
  void Cmd_Abre_Click();
  void Cmd_Fecha_Click();
  void Cmd_Enviar_Click();
  void Opt_Parcial_Click();
  void Opt_Total_Click();

  // View operations: the only way in which the handlers and the load run reach the window.
  // A caption or bar change is painted at once.
  void DefineCaption(Controle rotulo, const std::u16string &texto);
  void DefineEnabled(Controle controle, bool habilitado);
  // ProgressBar1: throw std::out_of_range for a Max that is negative or not finite, and for a
  // Value outside 0..Max, before the toolkit is touched.
  void DefineMaxProgresso(float maximo);
  void DefineValueProgresso(float valor);
  // Without a title of its own, a box bears the application's title.
  void MsgBox(const std::u16string &texto, Icone icone,
              const std::optional<std::u16string> &titulo = std::nullopt);

 private:
  // Runs a handler's body; a failure stops it where it happened and is reported. False when
  // the body failed.
  bool ExecutaTratador(const std::function<void()> &corpo);

  Toolkit &toolkit_;
  float maximo_ = 100.0f;  // what a new bar holds until a load run sets it
  float valor_ = 0.0f;
};

}  // namespace form1
