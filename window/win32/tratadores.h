// Form1's handlers and port settings, written against the view operations alone: the Qt
// window's handlers (window/form1.cpp) without Qt, kept here until the toolkit-neutral Form1
// (window/form1.h, with its port window/toolkit.h) reaches this branch; then this file goes and
// Form1Win32 carries out form1::Toolkit for that Form1.
#pragma once

#include <cstdint>
#include <string>

#include "loading/vista.h"

class TratadoresForm1 {
 public:
  explicit TratadoresForm1(vista::OperacoesVista &vista) : vista_(vista) {}

  void Form_Load();
  void Form_Unload();
  // The Click of the named control; a control without a handler does nothing.
  void Click(const std::string &controle);

  // Port settings, 0 until the operator chooses.
  int32_t PortaSerial = 0;
  int32_t VelocidadeSerial = 0;
  int16_t RetornoAbre = 0;
  // Port and speed of the last open that succeeded: what the load log says a load went to.
  int32_t PortaAberta = 0;
  int32_t VelocidadeAberta = 0;

 private:
  void Cmd_Abre_Click();
  void Cmd_Fecha_Click();
  void Cmd_Enviar_Click();
  void Opt_Parcial_Click();
  void Opt_Total_Click();

  vista::OperacoesVista &vista_;
};
