// Form1's 26 controls as the Win32 window builds them: kind, container, caption, rectangle in
// twips, tab index and enabled state, container by container, siblings from front to back.
// The same data as the Qt window's table (window/descricao.cpp), kept here until the
// toolkit-neutral description (form1::kControles in window/descricao.h) reaches this branch;
// then this file goes and Form1Win32 takes that table.
#pragma once

#include <span>

enum class TipoControle { Botao, Moldura, Opcao, Combo, Barra, Rotulo };

struct DescricaoControleWin32 {
  const char *nome;
  TipoControle tipo;
  const char *container;  // "Form1" or the name of a frame listed before it
  const wchar_t *caption;
  int left, top, width, height;  // twips, relative to the container's outer top-left corner
  int tabIndex;
  bool enabled;
};

// The window's client area, in twips.
inline constexpr int kLarguraClienteTwips = 7770;
inline constexpr int kAlturaClienteTwips = 4335;

std::span<const DescricaoControleWin32> ControlesForm1();
