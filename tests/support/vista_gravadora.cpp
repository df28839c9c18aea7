#include "tests/support/vista_gravadora.h"

#include <iomanip>
#include <limits>

#include "printer_link/texto.h"

namespace teste {

namespace {

const char *Nome(vista::Rotulo r) {
  return r == vista::Rotulo::Lbl_retorno ? "Lbl_retorno" : "Lbl_Banco";
}

const char *Nome(vista::Controle c) {
  switch (c) {
    case vista::Controle::Opt_Parcial:
      return "Opt_Parcial";
    case vista::Controle::Opt_Total:
      return "Opt_Total";
    case vista::Controle::Cmd_Enviar:
      return "Cmd_Enviar";
    case vista::Controle::Combo_Banco:
      return "Combo_Banco";
  }
  return "?";
}

const char *Nome(vista::Opcao o) {
  return o == vista::Opcao::Opt_Total ? "Opt_Total" : "Opt_Parcial";
}

const char *Nome(Tipo t) {
  switch (t) {
    case Tipo::Caption:
      return "Caption";
    case Tipo::Enabled:
      return "Enabled";
    case Tipo::LeValue:
      return "LeValue";
    case Tipo::LeTexto:
      return "LeTexto";
    case Tipo::AddItem:
      return "AddItem";
    case Tipo::Max:
      return "Max";
    case Tipo::Value:
      return "Value";
    case Tipo::MsgBox:
      return "MsgBox";
  }
  return "?";
}

Operacao Nova(Tipo tipo, std::string alvo) {
  Operacao op;
  op.tipo = tipo;
  op.alvo = std::move(alvo);
  return op;
}

}  // namespace

std::ostream &operator<<(std::ostream &os, const Operacao &op) {
  os << Nome(op.tipo);
  if (!op.alvo.empty()) os << ' ' << op.alvo;
  switch (op.tipo) {
    case Tipo::Enabled:
    case Tipo::LeValue:
      os << ' ' << (op.ligado ? "true" : "false");
      break;
    case Tipo::Max:
    case Tipo::Value:
      // Enough digits to tell any two floats apart.
      os << ' ' << std::setprecision(std::numeric_limits<float>::max_digits10) << op.valor;
      break;
    default:
      os << " \"" << Utf8(op.texto) << '"';
      break;
  }
  if (op.icone) os << " icone " << static_cast<int>(*op.icone);
  if (op.titulo) os << " titulo \"" << Utf8(*op.titulo) << '"';
  return os << " @" << op.marca;
}

Operacao Caption(vista::Rotulo rotulo, std::u16string texto, int64_t marca) {
  Operacao op = Nova(Tipo::Caption, Nome(rotulo));
  op.texto = std::move(texto);
  op.marca = marca;
  return op;
}

Operacao Enabled(vista::Controle controle, bool ligado, int64_t marca) {
  Operacao op = Nova(Tipo::Enabled, Nome(controle));
  op.ligado = ligado;
  op.marca = marca;
  return op;
}

Operacao LeValue(vista::Opcao opcao, bool lido, int64_t marca) {
  Operacao op = Nova(Tipo::LeValue, Nome(opcao));
  op.ligado = lido;
  op.marca = marca;
  return op;
}

Operacao LeTexto(std::u16string lido, int64_t marca) {
  Operacao op = Nova(Tipo::LeTexto, "Combo_Banco");
  op.texto = std::move(lido);
  op.marca = marca;
  return op;
}

Operacao AddItem(std::u16string texto, int64_t marca) {
  Operacao op = Nova(Tipo::AddItem, "Combo_Banco");
  op.texto = std::move(texto);
  op.marca = marca;
  return op;
}

Operacao Max(float valor, int64_t marca) {
  Operacao op = Nova(Tipo::Max, "ProgressBar1");
  op.valor = valor;
  op.marca = marca;
  return op;
}

Operacao Value(float valor, int64_t marca) {
  Operacao op = Nova(Tipo::Value, "ProgressBar1");
  op.valor = valor;
  op.marca = marca;
  return op;
}

Operacao Msg(std::u16string texto, vista::Icone icone, std::optional<std::u16string> titulo,
             int64_t marca) {
  Operacao op = Nova(Tipo::MsgBox, "");
  op.texto = std::move(texto);
  op.icone = icone;
  op.titulo = std::move(titulo);
  op.marca = marca;
  return op;
}

void VistaGravadora::Grava(Operacao op) {
  if (marcador) op.marca = marcador();
  operacoes.push_back(std::move(op));
}

void VistaGravadora::DefineCaption(vista::Rotulo rotulo, const std::u16string &texto) {
  Grava(Caption(rotulo, texto));
}

void VistaGravadora::DefineEnabled(vista::Controle controle, bool habilitado) {
  Grava(Enabled(controle, habilitado));
}

bool VistaGravadora::LeValue(vista::Opcao opcao) {
  const bool lido = opcao == vista::Opcao::Opt_Total ? optTotal : optParcial;
  Grava(teste::LeValue(opcao, lido));
  return lido;
}

std::u16string VistaGravadora::LeTextoBanco() {
  Grava(LeTexto(textoBanco));
  return textoBanco;
}

void VistaGravadora::AddItemBanco(const std::u16string &texto) {
  Grava(AddItem(texto));
}

void VistaGravadora::DefineMaxProgresso(float maximo) {
  Grava(Max(maximo));
}

void VistaGravadora::DefineValueProgresso(float valor) {
  Grava(Value(valor));
}

void VistaGravadora::MsgBox(const std::u16string &texto, vista::Icone icone,
                            const std::optional<std::u16string> &titulo) {
  Grava(Msg(texto, icone, titulo));
}

}  // namespace teste
