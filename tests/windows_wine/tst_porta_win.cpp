// The serial port over the Win32 API, under Wine, against the simulated printer. serial.sh
// starts simulador-ecf on a pseudo-terminal, maps it as COM1 and gives the record file's path
// in LEIAUTE_REGISTRO.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "quorvel.h"
#include "quorvel/porta_serial.h"
#include "quorvel/protocolo.h"
#include "quorvel/velocidade.h"

namespace {

using Relogio = quorvel::PortaSerial::Relogio;
using std::chrono::milliseconds;
using std::chrono::seconds;

std::vector<std::string> LinhasDoRegistro() {
  const char *arquivo = std::getenv("LEIAUTE_REGISTRO");
  if (arquivo == nullptr) throw std::runtime_error("LEIAUTE_REGISTRO is not set");
  std::ifstream f(arquivo, std::ios::binary);
  std::vector<std::string> linhas;
  for (std::string l; std::getline(f, l);) linhas.push_back(l);
  return linhas;
}

// Sends `dados` as frame `seq` and reads until the answer to it, within a bound.
quorvel::Resposta Troca(quorvel::PortaSerial &porta, uint8_t seq, std::string_view dados) {
  const std::string quadro = quorvel::Monta(quorvel::kComando, seq, dados);
  EXPECT_EQ(porta.Escreve(quadro, Relogio::now() + seconds(2)), QUORVEL_OK);
  const auto limite = Relogio::now() + seconds(10);
  std::string entrada;
  for (;;) {
    quorvel::Resposta r = quorvel::ExaminaResposta(entrada, seq);
    if (r.veredito != quorvel::Veredito::Falta || Relogio::now() >= limite) return r;
    const int16_t e = porta.Le(entrada, Relogio::now() + milliseconds(250));
    if (e != QUORVEL_OK) {
      ADD_FAILURE() << "read failed: " << e;
      return r;
    }
  }
}

// One frame at each speed, every byte value in the data; the simulator's record holds them as
// sent (escaped as \xHH outside the printable range).
TEST(PortaWin, UmQuadroEmCadaVelocidadeChegaInteiroEEConfirmado) {
  quorvel::PortaSerial porta;
  std::vector<std::string> esperado;
  uint8_t seq = 0;
  for (const long velocidade : quorvel::kVelocidades) {
    SCOPED_TRACE(velocidade);
    ASSERT_EQ(porta.Abre(1, static_cast<int32_t>(velocidade)), QUORVEL_OK);
    ASSERT_TRUE(porta.Aberta());
    const std::string dados = "*38|" + std::to_string(velocidade) + " \xE7\x80\x01\\";
    const quorvel::Resposta r = Troca(porta, ++seq, dados);
    EXPECT_EQ(r.veredito, quorvel::Veredito::Aceite);
    EXPECT_EQ(r.dados, "OK");
    esperado.push_back("*38|" + std::to_string(velocidade) + " \\xe7\\x80\\x01\\x5c");
    porta.Fecha();
    EXPECT_FALSE(porta.Aberta());
  }
  EXPECT_EQ(LinhasDoRegistro(), esperado);
}

TEST(PortaWin, LeituraSemRespostaVoltaVaziaNoPrazo) {
  quorvel::PortaSerial porta;
  ASSERT_EQ(porta.Abre(1, 9600), QUORVEL_OK);
  std::string entrada = "antes";
  EXPECT_EQ(porta.Le(entrada, Relogio::now() + milliseconds(100)), QUORVEL_OK);
  EXPECT_EQ(porta.Le(entrada, Relogio::now()), QUORVEL_OK);
  EXPECT_EQ(entrada, "antes");
}

TEST(PortaWin, ErrosDeAbertura) {
  quorvel::PortaSerial porta;
  EXPECT_EQ(porta.Abre(1, 4800), QUORVEL_VELOCIDADE_INVALIDA);
  EXPECT_FALSE(porta.Aberta());
  // Wine names COMn after the host's serial devices; no host has 200 of them.
  EXPECT_EQ(porta.Abre(200, 9600), QUORVEL_SEM_DISPOSITIVO);
  EXPECT_FALSE(porta.Aberta());
  // A failed open closes the port that was open.
  ASSERT_EQ(porta.Abre(1, 9600), QUORVEL_OK);
  EXPECT_EQ(porta.Abre(1, 0), QUORVEL_VELOCIDADE_INVALIDA);
  EXPECT_FALSE(porta.Aberta());
}

TEST(PortaWin, PortaFechadaRecusaEscritaELeitura) {
  quorvel::PortaSerial porta;
  std::string entrada;
  EXPECT_EQ(porta.Escreve("x", Relogio::now() + seconds(1)), QUORVEL_FECHADO);
  EXPECT_EQ(porta.Le(entrada, Relogio::now() + seconds(1)), QUORVEL_FECHADO);
  EXPECT_TRUE(entrada.empty());
}

}  // namespace
