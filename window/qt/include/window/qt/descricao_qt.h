// Form1's description built with Qt widgets.
#pragma once

#include <QWidget>
#include <array>
#include <span>

#include "window/descricao.h"

namespace janela_qt {

using ControlesQt = std::array<QWidget *, form1::kControles.size()>;

// Creates every control of `controles` inside `janela` (Form1) or its frames, with its object
// name, place, caption, state and TabIndex property, stacked front to back and in tab order,
// and the backgrounds. Gives them by their form1::Controle.
ControlesQt CriaControles(QWidget &janela, std::span<const form1::DescricaoControle> controles);

// The control that takes the focus when the window is first shown: the lowest tab index among
// the enabled controls that can take it. nullptr when none can.
QWidget *PrimeiroNaTab(const ControlesQt &criados,
                       std::span<const form1::DescricaoControle> controles);

}  // namespace janela_qt
