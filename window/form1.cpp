#include "window/form1.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "loading/carga.h"
#include "loading/leiaute.h"
#include "loading/servico.h"
#include "printer_link/porta.h"
#include "printer_link/texto.h"

using ecf::DeUtf8;

namespace form1 {

namespace {

// A click's handler, by the control clicked.
struct Evento {
  Controle controle;
  std::function<void(Form1 &)> tratador;
};

// The option buttons of the ports and speeds, in the order of ecf::kPortas and
// ecf::kVelocidades: each click stores its row's value in one field, and does nothing else.
constexpr Controle kOpcoesPorta[] = {Controle::Opt_Com1, Controle::Opt_Com2, Controle::Opt_Com3,
                                     Controle::Opt_Com4, Controle::Opt_Com5};
constexpr Controle kOpcoesVelocidade[] = {Controle::Opt_Velo_1, Controle::Opt_Velo_2,
                                          Controle::Opt_Velo_3, Controle::Opt_Velo_4,
                                          Controle::Opt_Velo_5};
static_assert(std::size(kOpcoesPorta) == ecf::kPortas.size());
static_assert(std::size(kOpcoesVelocidade) == ecf::kVelocidades.size());

const std::vector<Evento> &Eventos() {
  static const std::vector<Evento> eventos = [] {
    std::vector<Evento> e = {
        {Controle::Cmd_Abre, &Form1::Cmd_Abre_Click},
        {Controle::Cmd_Fecha, &Form1::Cmd_Fecha_Click},
        {Controle::Cmd_Enviar, &Form1::Cmd_Enviar_Click},
        {Controle::Opt_Parcial, &Form1::Opt_Parcial_Click},
        {Controle::Opt_Total, &Form1::Opt_Total_Click},
    };
    // Two tables walked side by side: the option and the value it stores.
    for (size_t i = 0; i < ecf::kPortas.size(); ++i)  // NOLINT(modernize-loop-convert)
      e.push_back({kOpcoesPorta[i], [v = ecf::kPortas[i]](Form1 &f) { f.PortaSerial = v; }});
    for (size_t i = 0; i < ecf::kVelocidades.size(); ++i)  // NOLINT(modernize-loop-convert)
      e.push_back(
          {kOpcoesVelocidade[i], [v = ecf::kVelocidades[i]](Form1 &f) { f.VelocidadeSerial = v; }});
    return e;
  }();
  return eventos;
}

// As the bar's refusals have always written a number: six significant digits.
std::string Numero(float v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char texto[32];
  static_cast<void>(std::snprintf(texto, sizeof texto, "%g", static_cast<double>(v)));
  return texto;
}

// A load's outcome that went wrong names the library that spoke to the printer (a maker's or
// the stand-in, wherever the lookup found it).
std::u16string ComBiblioteca(std::u16string texto, const std::string &biblioteca) {
  if (!biblioteca.empty()) texto += u"\r\n\r\nBiblioteca: " + DeUtf8(biblioteca);
  return texto;
}

}  // namespace

// The load run's reports, shown on the window.
class RelatoJanela final : public carga::Andamento {
 public:
  explicit RelatoJanela(Form1 &form) : form_(form) {}

  void Inicio(int16_t, float maximo, int) override { form_.DefineMaxProgresso(maximo); }
  void Banco(const std::u16string &caption) override {
    form_.DefineCaption(Controle::Lbl_Banco, caption);
  }
  void Progresso(float valor) override { form_.DefineValueProgresso(valor); }
  void ComandoEnviado(const std::u16string &, int16_t resultado, bool escrito) override {
    naoConfirmados_ = naoConfirmados_ || resultado <= 0 || !escrito;  // the bar shows the rest
  }
  void Fim(const std::u16string &mensagem, carga::Icone icone) override {
    mostrou = true;
    form_.MsgBox(naoConfirmados_ ? ComBiblioteca(mensagem, form_.bibliotecaAberta) : mensagem,
                 icone == carga::Icone::Informacao ? Icone::Informacao : Icone::Exclamacao);
  }

  bool mostrou = false;  // the run's end message was shown

 private:
  Form1 &form_;
  bool naoConfirmados_ = false;  // a command was not confirmed, or never written
};

Form1::Form1(Toolkit &toolkit) : toolkit_(toolkit) {
  toolkit_.Cria(kControles);
}

std::span<const Controle> Form1::ControlesComTratador() {
  static const std::vector<Controle> controles = [] {
    std::vector<Controle> c;
    for (const auto &e : Eventos()) c.push_back(e.controle);
    return c;
  }();
  return controles;
}

bool Form1::Carrega() {
  return ExecutaTratador([this] { Form_Load(); });
}

void Form1::Click(Controle controle) {
  const auto &eventos = Eventos();
  const auto e = std::find_if(eventos.begin(), eventos.end(), [controle](const Evento &evento) {
    return evento.controle == controle;
  });
  if (e != eventos.end()) ExecutaTratador([&] { e->tratador(*this); });
}

void Form1::Descarrega() {
  Form_Unload();
}

bool Form1::ExecutaTratador(const std::function<void()> &corpo) {
  try {
    corpo();
    return true;
  } catch (const std::exception &falha) {
    // The one report of a failure that no handler catches; the window stays.
    MsgBox(DeUtf8(falha.what()), Icone::Critico);
    return false;
  }
}

// ---- Event handlers ----

void Form1::Form_Load() {
  DefineCaption(Controle::Lbl_retorno, u"Porta Fechada");
  for (const auto &codigo : carga::CodigosBanco()) toolkit_.AddItemBanco(codigo);
  MsgBox(
      u"Selecione a porta e a velocidade,\r\n Antes de enviar o Comando de alteração do "
      u"Leiaute do CHEQUE!!!",
      Icone::Informacao, u"Leiaute de Cheque");
}

void Form1::Form_Unload() {
  // Closing the window must always work, also when the library cannot be loaded: this is the
  // one handler that skips its failures.
  try {
    ecf::FechaPorta();
  } catch (const std::exception &) {
  }
}

void Form1::Cmd_Abre_Click() {
  RetornoAbre = ecf::AbrePorta(PortaSerial, VelocidadeSerial);
  if (RetornoAbre != 0) {
    DefineCaption(Controle::Lbl_retorno, u"Erro Ao Abrir a Porta");
    // The reason, as the command line gives it, on the label itself: the flow has no box here.
    toolkit_.DefineDica(Controle::Lbl_retorno, DeUtf8(ecf::MensagemFalhaAbertura(
                                                   PortaSerial, VelocidadeSerial, RetornoAbre)));
    return;
  }
  portaAberta = PortaSerial;
  velocidadeAberta = VelocidadeSerial;
  const carga::Ligacao ligacao = carga::LigacaoAtual();
  bibliotecaAberta = ligacao.biblioteca;
  dispositivoAberto = ligacao.dispositivo;
  DefineCaption(Controle::Lbl_retorno, u"Porta Aberta");
  DefineEnabled(Controle::Opt_Parcial, true);
  DefineEnabled(Controle::Opt_Total, true);
  DefineEnabled(Controle::Cmd_Enviar, true);
}

void Form1::Cmd_Fecha_Click() {
  ecf::FechaPorta();
  DefineCaption(Controle::Lbl_retorno, u"Porta Fechada: ");
  DefineEnabled(Controle::Opt_Parcial, false);
  DefineEnabled(Controle::Opt_Total, false);
  DefineEnabled(Controle::Cmd_Enviar, false);
}

void Form1::Cmd_Enviar_Click() {
  DefineValueProgresso(0);
  // The load service: CargaLeiaute on the link open now, plus one line in the load log. A failure
  // that the run did not show as its end (the file, a command that could not be written) is
  // reported as any other failure.
  auto carga = [this](const std::u16string &TipoCarga, const std::u16string &banco) {
    RelatoJanela relato(*this);
    carga::PedidoCarga pedido;
    pedido.tipo = carga::TipoDe(TipoCarga);
    pedido.banco = banco;
    pedido.porta = portaAberta;
    pedido.velocidade = velocidadeAberta;
    pedido.origem = carga::Origem::Janela;
    pedido.conferencia = carga::Conferencia::Nenhuma;
    pedido.ligacaoAberta = carga::Ligacao{bibliotecaAberta, dispositivoAberto};
    carga::ResultadoCarga resumo;
    toolkit_.ExecutaModal([&] {  // off the window's thread: the window keeps answering
      resumo = carga::Carrega(relato, pedido);
    });
    if (resumo.resultado.status == carga::Falha && !relato.mostrou)
      MsgBox(resumo.resultado.leuArquivo
                 ? ComBiblioteca(DeUtf8(resumo.resultado.mensagem), bibliotecaAberta)
                 : DeUtf8(resumo.resultado.mensagem),
             Icone::Critico);
  };
  if (toolkit_.LeValue(Controle::Opt_Total)) {
    carga(u"Total", u"");
  } else if (toolkit_.LeValue(Controle::Opt_Parcial)) {
    const std::u16string banco = toolkit_.LeTextoBanco();
    if (banco.empty())
      MsgBox(u"Selecione um Banco!!!", Icone::Informacao);
    else
      carga(u"Parcial", banco);
  } else {
    MsgBox(u"Selecione um Tipo de Carga!!!", Icone::Exclamacao);
  }
}

void Form1::Opt_Parcial_Click() {
  DefineEnabled(Controle::Combo_Banco, true);
  DefineValueProgresso(0);
}

void Form1::Opt_Total_Click() {
  DefineEnabled(Controle::Combo_Banco, false);
  DefineValueProgresso(0);
}

// ---- View operations ----

void Form1::DefineCaption(Controle rotulo, const std::u16string &texto) {
  toolkit_.DefineCaption(rotulo, texto);
  toolkit_.Repinta();
}

void Form1::DefineEnabled(Controle controle, bool habilitado) {
  toolkit_.DefineEnabled(controle, habilitado);
}

void Form1::DefineMaxProgresso(float maximo) {
  if (!std::isfinite(maximo) || maximo < 0.0f)
    throw std::out_of_range("Valor inválido para o máximo da barra de progresso: " +
                            Numero(maximo));
  maximo_ = maximo;
  valor_ = std::min(valor_, maximo_);
  toolkit_.DefineMaxBarra(maximo);
  toolkit_.Repinta();
}

void Form1::DefineValueProgresso(float valor) {
  if (!std::isfinite(valor) || valor < 0.0f || valor > maximo_)
    throw std::out_of_range("Valor inválido para a barra de progresso: " + Numero(valor) +
                            " (máximo " + Numero(maximo_) + ")");
  valor_ = valor;
  toolkit_.DefineValueBarra(valor);
  toolkit_.Repinta();
}

void Form1::MsgBox(const std::u16string &texto, Icone icone,
                   const std::optional<std::u16string> &titulo) {
  toolkit_.MsgBox(texto, icone, titulo ? *titulo : std::u16string(kTitulo));
}

}  // namespace form1
