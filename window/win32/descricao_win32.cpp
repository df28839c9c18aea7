/*
 * Form1's controls as one constant table, handed out whole as a span by ControlesForm1. Form1Win32
 * walks it in order: CriaControles builds each control, OrdenaPlanos stacks siblings by it (the
 * first of a container is in front), and a stable sort by tab index gives focus order. Each frame
 * is listed before the controls inside it.
 */
#include "window/win32/descricao_win32.h"

namespace {

using T = TipoControle;

// A frame must come before any row naming it as container, or Hwnd throws. The control's
// identifier is kIdPrimeiroControle plus tabIndex, and Comando matches clicks by it, so tab
// indexes stay unique (here 0 to 25). At 96 DPI, Cmd_Fecha's left of 5760 twips is 5760 × 96 /
// 1440 = 384 pixels.
constexpr DescricaoControleWin32 kControles[] = {
    {"Cmd_Fecha", T::Botao, "Form1", L"Fecha Porta", 5760, 1080, 1455, 375, 25, true},
    {"Frame4", T::Moldura, "Form1", L"Velocidade", 240, 960, 5175, 615, 19, true},
    {"Opt_Velo_5", T::Opcao, "Frame4", L"115200", 3960, 240, 855, 195, 24, true},
    {"Opt_Velo_4", T::Opcao, "Frame4", L"57600", 3000, 240, 855, 195, 23, true},
    {"Opt_Velo_3", T::Opcao, "Frame4", L"38400", 2040, 240, 855, 195, 22, true},
    {"Opt_Velo_2", T::Opcao, "Frame4", L"19200", 1080, 240, 855, 195, 21, true},
    {"Opt_Velo_1", T::Opcao, "Frame4", L"9600", 120, 240, 735, 195, 20, true},
    {"Frame3", T::Moldura, "Form1", L"Porta Serial ", 240, 240, 5175, 615, 13, true},
    {"Opt_Com5", T::Opcao, "Frame3", L"Com 5", 3960, 240, 855, 195, 18, true},
    {"Opt_Com4", T::Opcao, "Frame3", L"Com 4", 3000, 240, 855, 195, 17, true},
    {"Opt_Com3", T::Opcao, "Frame3", L"Com 3", 2040, 240, 855, 195, 16, true},
    {"Opt_Com2", T::Opcao, "Frame3", L"Com 2", 1080, 240, 855, 195, 15, true},
    {"Opt_Com1", T::Opcao, "Frame3", L"Com 1", 120, 240, 855, 195, 14, true},
    {"ProgressBar1", T::Barra, "Form1", L"", 4200, 3600, 3495, 375, 11, true},
    {"Frame2", T::Moldura, "Form1", L"Alterar Leiaute", 240, 1800, 3495, 2175, 2, true},
    {"Cmd_Enviar", T::Botao, "Frame2", L"Enviar", 1800, 1200, 1335, 495, 6, false},
    {"Combo_Banco", T::Combo, "Frame2", L"", 1560, 360, 1815, 315, 5, false},
    {"Opt_Total", T::Opcao, "Frame2", L"Carga Total", 120, 1200, 1575, 495, 4, false},
    {"Opt_Parcial", T::Opcao, "Frame2", L"Carga Parcial", 120, 360, 1575, 375, 3, false},
    {"Frame1", T::Moldura, "Form1", L"Inicialização", 5520, 240, 1935, 1335, 0, true},
    {"Cmd_Abre", T::Botao, "Frame1", L"Abre Porta", 240, 240, 1455, 375, 1, true},
    {"Label3", T::Rotulo, "Form1", L"Progresso da Operação:", 4200, 3360, 2295, 255, 12, true},
    {"Label2", T::Rotulo, "Form1", L"Código do banco:", 4200, 2520, 1455, 255, 10, true},
    {"Label1", T::Rotulo, "Form1", L"Retorno do ECF:", 4200, 1800, 1455, 255, 9, true},
    {"Lbl_Banco", T::Rotulo, "Form1", L"", 4200, 2760, 3495, 255, 8, true},
    {"Lbl_retorno", T::Rotulo, "Form1", L"", 4200, 2040, 3495, 255, 7, true},
};

}  // namespace

// The span views a static array, so it stays valid for the program's whole run.
std::span<const DescricaoControleWin32> ControlesForm1() {
  return kControles;
}
