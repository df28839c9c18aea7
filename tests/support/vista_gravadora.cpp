/*
 * Builds the records that tests compare, and prints them readably. Each builder fills one Operacao
 * with the fields its kind uses and leaves the rest at their defaults, so == against a recorded
 * operation checks only what that kind carries. AndamentoGravado turns each report of the load run
 * into such a record through Grava, which stamps marca from marcador when one is set.
 */
#include "tests/support/vista_gravadora.h"

#include <iomanip>
#include <limits>

#include "printer_link/texto.h"

using ecf::Utf8;

namespace teste {

namespace {

const char *Nome(Tipo t) {
  switch (t) {
    case Tipo::Cria:
      return "Cria";
    case Tipo::Caption:
      return "Caption";
    case Tipo::Dica:
      return "Dica";
    case Tipo::Enabled:
      return "Enabled";
    case Tipo::LeValue:
      return "LeValue";
    case Tipo::LeTexto:
      return "LeTexto";
    case Tipo::AddItem:
      return "AddItem";
    case Tipo::Inicio:
      return "Inicio";
    case Tipo::Max:
      return "Max";
    case Tipo::Comando:
      return "Comando";
    case Tipo::Repinta:
      return "Repinta";
    case Tipo::Value:
      return "Value";
    case Tipo::MsgBox:
      return "MsgBox";
  }
  // Reached only for a value outside the enum's named ones.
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
    case Tipo::Inicio:
    case Tipo::Max:
    case Tipo::Value:
      // Inicio shows the length, then the maximum: Inicio(48) prints "Inicio ProgressBar1 48 48
      // @0".
      if (op.tipo == Tipo::Inicio) os << ' ' << op.numero;
      // Enough digits to tell any two floats apart.
      os << ' ' << std::setprecision(std::numeric_limits<float>::max_digits10) << op.valor;
      break;
    case Tipo::Cria:
    case Tipo::Repinta:
      break;
    case Tipo::Comando:
      // A command has no target, so it prints as Comando "<code>" <result> @<marca>.
      os << " \"" << Utf8(op.texto) << "\" " << op.numero;
      break;
    // Caption, Dica, LeTexto, AddItem and MsgBox: the text in quotes.
    default:
      os << " \"" << Utf8(op.texto) << '"';
      break;
  }
  if (op.icone != 0) os << " icone " << op.icone;
  if (op.titulo) os << " titulo \"" << Utf8(*op.titulo) << '"';
  return os << " @" << op.marca;
}

Operacao Caption(std::string rotulo, std::u16string texto, int64_t marca) {
  Operacao op = Nova(Tipo::Caption, std::move(rotulo));
  op.texto = std::move(texto);
  op.marca = marca;
  return op;
}

Operacao Dica(std::string rotulo, std::u16string texto, int64_t marca) {
  Operacao op = Nova(Tipo::Dica, std::move(rotulo));
  op.texto = std::move(texto);
  op.marca = marca;
  return op;
}

Operacao Enabled(std::string controle, bool ligado, int64_t marca) {
  Operacao op = Nova(Tipo::Enabled, std::move(controle));
  op.ligado = ligado;
  op.marca = marca;
  return op;
}

Operacao LeValue(std::string opcao, bool lido, int64_t marca) {
  Operacao op = Nova(Tipo::LeValue, std::move(opcao));
  op.ligado = lido;
  op.marca = marca;
  return op;
}

Operacao LeTexto(std::u16string lido, int64_t marca) {
  // LeTexto and AddItem always target Combo_Banco.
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

Operacao Inicio(int16_t n, int64_t marca) {
  Operacao op = Nova(Tipo::Inicio, "ProgressBar1");
  op.numero = n;
  // The expected maximum is the length itself; a run whose Inicio reports another maximum will not
  // match it under ==.
  op.valor = static_cast<float>(n);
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

Operacao Comando(std::u16string codigo, int16_t resultado, int64_t marca) {
  Operacao op = Nova(Tipo::Comando, "");
  op.texto = std::move(codigo);
  op.numero = resultado;
  op.marca = marca;
  return op;
}

Operacao Msg(std::u16string texto, int icone, std::optional<std::u16string> titulo, int64_t marca) {
  Operacao op = Nova(Tipo::MsgBox, "");
  op.texto = std::move(texto);
  op.icone = icone;
  op.titulo = std::move(titulo);
  op.marca = marca;
  return op;
}

Operacao Repinta(int64_t marca) {
  Operacao op = Nova(Tipo::Repinta, "");
  op.marca = marca;
  return op;
}

Operacao Cria(int64_t marca) {
  Operacao op = Nova(Tipo::Cria, "Form1");
  op.marca = marca;
  return op;
}

void AndamentoGravado::Grava(Operacao op) {
  // The marker overrides any marca already set. Without a marker, marca stays 0, the builders'
  // default, so expected records need no marks.
  if (marcador) op.marca = marcador();
  operacoes.push_back(std::move(op));
}

void AndamentoGravado::Inicio(int16_t tamanho, float maximo, int previstos) {
  // comandos is kept outside the record, so tests check it separately.
  comandos = previstos;
  Operacao op = teste::Inicio(tamanho);
  // The reported maximum replaces the length that the builder copied into valor.
  op.valor = maximo;
  Grava(std::move(op));
}

void AndamentoGravado::Banco(const std::u16string &caption) {
  Grava(Caption("Lbl_Banco", caption));
}

void AndamentoGravado::Progresso(float valor) {
  Grava(Value(valor));
}

void AndamentoGravado::ComandoEnviado(const std::u16string &codigo, int16_t resultado,
                                      bool escrito) {
  // The record is the same whether or not the command was written; only this count tells them
  // apart.
  if (!escrito) ++naoEscritos;
  Grava(Comando(codigo, resultado));
}

void AndamentoGravado::Fim(const std::u16string &mensagem, carga::Icone icone) {
  // The end message is recorded as a box with an icon and no title, as Msg(text, carga::Icone)
  // builds it.
  Grava(Msg(mensagem, icone));
}

}  // namespace teste
