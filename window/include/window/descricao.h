// Form1's fixed description, the same at every start and in every toolkit: the window and its
// 26 controls with their kinds, containers, captions, rectangles in twips, tab indices, enabled
// states at creation and the two display labels' backgrounds. No toolkit here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace form1 {

// Every control, in the order of kControles. `Form1` names the window itself: it is the
// container of the controls that lie on it, and no row of kControles.
enum class Controle : uint8_t {
  Cmd_Fecha,
  Frame4,
  Opt_Velo_5,
  Opt_Velo_4,
  Opt_Velo_3,
  Opt_Velo_2,
  Opt_Velo_1,
  Frame3,
  Opt_Com5,
  Opt_Com4,
  Opt_Com3,
  Opt_Com2,
  Opt_Com1,
  ProgressBar1,
  Frame2,
  Cmd_Enviar,
  Combo_Banco,
  Opt_Total,
  Opt_Parcial,
  Frame1,
  Cmd_Abre,
  Label3,
  Label2,
  Label1,
  Lbl_Banco,
  Lbl_retorno,
  Form1,
};

enum class Tipo {
  Botao,    // command button
  Moldura,  // frame: a captioned box; the option buttons inside one form one group
  Opcao,    // option button
  Combo,    // drop-down combo box with an edit field, list unsorted, empty at creation
  Barra,    // progress bar, minimum 0, value 0 at creation
  Rotulo,   // label; its caption is plain text
};

// A colour as the window's own colour values: 0x00BBGGRR for red, green and blue, or
// 0x800000nn for the system's colour number nn.
using Cor = uint32_t;
inline constexpr Cor kCinzaClaro = 0x00E0E0E0;   // Lbl_retorno: red, green and blue 224
inline constexpr Cor kCorSistema9 = 0x80000009;  // Lbl_Banco: an active title bar's text
inline constexpr bool EhCorSistema(Cor cor) {
  return (cor & 0x80000000u) != 0;
}

struct DescricaoControle {
  Controle controle;
  const char *nome;  // the control's name, as `controle` spells it
  Tipo tipo;
  Controle container;                       // Controle::Form1, or the frame that holds it
  const char16_t *caption;                  // u"" for none
  int left, top, width, height;             // twips, from the container's outer top-left corner
  int tabIndex;                             // 0 to 25, one per control
  bool enabled;                             // at creation
  std::optional<Cor> fundo = std::nullopt;  // an opaque background; none: the toolkit's own
};

// The application's title: the window's caption, and the title of every message box that has
// none of its own.
inline constexpr char16_t kTitulo[] = u"Alteração dos Leiautes de Cheque";

// The client area, in twips (15 twips make one pixel at 96 dots per inch).
inline constexpr int kLarguraCliente = 7770;
inline constexpr int kAlturaCliente = 4335;

// The window's controls, container by container, siblings from front to back: where two
// siblings overlap, the earlier one is drawn in front. The window can be resized and minimized
// but not maximized; resizing it moves no control. When it is first shown the focus is on the
// control with the lowest tab index that can take it (Cmd_Abre); Tab passes over disabled ones.
inline constexpr std::array<DescricaoControle, 26> kControles = {{
    {Controle::Cmd_Fecha, "Cmd_Fecha", Tipo::Botao, Controle::Form1, u"Fecha Porta", 5760, 1080,
     1455, 375, 25, true},
    {Controle::Frame4, "Frame4", Tipo::Moldura, Controle::Form1, u"Velocidade", 240, 960, 5175, 615,
     19, true},
    {Controle::Opt_Velo_5, "Opt_Velo_5", Tipo::Opcao, Controle::Frame4, u"115200", 3960, 240, 855,
     195, 24, true},
    {Controle::Opt_Velo_4, "Opt_Velo_4", Tipo::Opcao, Controle::Frame4, u"57600", 3000, 240, 855,
     195, 23, true},
    {Controle::Opt_Velo_3, "Opt_Velo_3", Tipo::Opcao, Controle::Frame4, u"38400", 2040, 240, 855,
     195, 22, true},
    {Controle::Opt_Velo_2, "Opt_Velo_2", Tipo::Opcao, Controle::Frame4, u"19200", 1080, 240, 855,
     195, 21, true},
    {Controle::Opt_Velo_1, "Opt_Velo_1", Tipo::Opcao, Controle::Frame4, u"9600", 120, 240, 735, 195,
     20, true},
    {Controle::Frame3, "Frame3", Tipo::Moldura, Controle::Form1, u"Porta Serial ", 240, 240, 5175,
     615, 13, true},
    {Controle::Opt_Com5, "Opt_Com5", Tipo::Opcao, Controle::Frame3, u"Com 5", 3960, 240, 855, 195,
     18, true},
    {Controle::Opt_Com4, "Opt_Com4", Tipo::Opcao, Controle::Frame3, u"Com 4", 3000, 240, 855, 195,
     17, true},
    {Controle::Opt_Com3, "Opt_Com3", Tipo::Opcao, Controle::Frame3, u"Com 3", 2040, 240, 855, 195,
     16, true},
    {Controle::Opt_Com2, "Opt_Com2", Tipo::Opcao, Controle::Frame3, u"Com 2", 1080, 240, 855, 195,
     15, true},
    {Controle::Opt_Com1, "Opt_Com1", Tipo::Opcao, Controle::Frame3, u"Com 1", 120, 240, 855, 195,
     14, true},
    {Controle::ProgressBar1, "ProgressBar1", Tipo::Barra, Controle::Form1, u"", 4200, 3600, 3495,
     375, 11, true},
    {Controle::Frame2, "Frame2", Tipo::Moldura, Controle::Form1, u"Alterar Leiaute", 240, 1800,
     3495, 2175, 2, true},
    {Controle::Cmd_Enviar, "Cmd_Enviar", Tipo::Botao, Controle::Frame2, u"Enviar", 1800, 1200, 1335,
     495, 6, false},
    {Controle::Combo_Banco, "Combo_Banco", Tipo::Combo, Controle::Frame2, u"", 1560, 360, 1815, 315,
     5, false},
    {Controle::Opt_Total, "Opt_Total", Tipo::Opcao, Controle::Frame2, u"Carga Total", 120, 1200,
     1575, 495, 4, false},
    {Controle::Opt_Parcial, "Opt_Parcial", Tipo::Opcao, Controle::Frame2, u"Carga Parcial", 120,
     360, 1575, 375, 3, false},
    {Controle::Frame1, "Frame1", Tipo::Moldura, Controle::Form1, u"Inicialização", 5520, 240, 1935,
     1335, 0, true},
    {Controle::Cmd_Abre, "Cmd_Abre", Tipo::Botao, Controle::Frame1, u"Abre Porta", 240, 240, 1455,
     375, 1, true},
    {Controle::Label3, "Label3", Tipo::Rotulo, Controle::Form1, u"Progresso da Operação:", 4200,
     3360, 2295, 255, 12, true},
    {Controle::Label2, "Label2", Tipo::Rotulo, Controle::Form1, u"Código do banco:", 4200, 2520,
     1455, 255, 10, true},
    {Controle::Label1, "Label1", Tipo::Rotulo, Controle::Form1, u"Retorno do ECF:", 4200, 1800,
     1455, 255, 9, true},
    {Controle::Lbl_Banco, "Lbl_Banco", Tipo::Rotulo, Controle::Form1, u"", 4200, 2760, 3495, 255, 8,
     true, kCorSistema9},
    {Controle::Lbl_retorno, "Lbl_retorno", Tipo::Rotulo, Controle::Form1, u"", 4200, 2040, 3495,
     255, 7, true, kCinzaClaro},
}};

// The row of a control (not of Controle::Form1, which has none).
constexpr const DescricaoControle &Descricao(Controle controle) {
  return kControles[static_cast<size_t>(controle)];
}

// Each row stands at its own enumerator's place, so Descricao needs no search.
constexpr bool EmOrdem() {
  for (size_t i = 0; i < kControles.size(); ++i)
    if (static_cast<size_t>(kControles[i].controle) != i) return false;
  return true;
}
static_assert(EmOrdem(), "kControles must follow the order of Controle");

}  // namespace form1
