// The layout file: how its bytes become lines, its length limit, the bank codes, and the
// messages when it cannot be read.
#include "loading/leiaute.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "loading/verificacao.h"
#include "printer_link/texto.h"
#include "tests/support/arquivos_com_achados.h"
#include "tests/support/linhas.h"
#include "tests/support/pasta_temporaria.h"

using carga::ArquivoLeiaute;
using carga::CodigosBanco;
using carga::LeitorLeiaute;
using carga::TamanhoLeiaute;
using carga::Verifica;

using ecf::DeTexto8;
using ecf::ParaTexto8;

namespace {

// Expected lines as the file's bytes, so that bytes 0x80-0xFF can be stated directly.
struct Linha {
  std::string texto;
  std::string codigo;
};

struct CasoLeitor {
  const char *nome;
  std::string bytes;
  std::vector<Linha> linhas;
};

std::string Bytes(int de, int ate) {
  std::string s;
  for (int b = de; b <= ate; ++b) s.push_back(static_cast<char>(b));
  return s;
}

// Every byte that may sit inside a line (all but CR), with no-break spaces (0xA0), which are
// not trimmed, at both ends; NUL and LF in the middle.
const std::string kAltos = "\xA0" + Bytes(0x80, 0xFF) + "\xA0";
const std::string kBaixos = "A" + Bytes(0x00, 0x0C) + Bytes(0x0E, 0x1F) + "Z";

const std::vector<CasoLeitor> kCasosLeitor = {
    {"cr", "001 A\r002 B\r003 C", {{"001 A", "001"}, {"002 B", "002"}, {"003 C", "003"}}},
    {"cr_final", "001 A\r002 B\r", {{"001 A", "001"}, {"002 B", "002"}}},
    {"crlf_final",
     "001 A\r\n002 B\r\n003 C\r\n",
     {{"001 A", "001"}, {"002 B", "002"}, {"003 C", "003"}}},
    {"crlf_sem_final", "001 A\r\n002 B", {{"001 A", "001"}, {"002 B", "002"}}},
    {"mistura",
     "001 A\r\n002 B\r003 C\r\n004 D",
     {{"001 A", "001"}, {"002 B", "002"}, {"003 C", "003"}, {"004 D", "004"}}},
    {"lf_dentro_da_linha", "001 A\nB\r\n002", {{"001 A\nB", "001"}, {"002", "002"}}},
    {"so_lf", "001 A\n002 B\n003 C\n", {{"001 A\n002 B\n003 C\n", "001"}}},
    {"lf_abre_linha", "\n01 A\r", {{"\n01 A", "\n01"}}},
    // Only the one LF right after a CR belongs to the line end.
    {"cr_lf_lf", "001\r\n\n002\r\n", {{"001", "001"}, {"\n002", "\n00"}}},
    {"cr_cr", "001\r\r002", {{"001", "001"}, {"", ""}, {"002", "002"}}},
    {"lf_cr", "001\n\r002", {{"001\n", "001"}, {"002", "002"}}},
    {"linhas_vazias_e_de_espacos",
     "001\r\n\r\n   \r\n002",
     {{"001", "001"}, {"", ""}, {"", ""}, {"002", "002"}}},
    {"so_cr", "\r", {{"", ""}}},
    {"so_crlf", "\r\n", {{"", ""}}},
    {"so_espacos", "    ", {{"", ""}}},
    {"tab_antes_do_codigo", "\t001 X\r\n", {{"\t001 X", "\t00"}}},
    {"espacos_nas_pontas", "   001 X  \r\n", {{"001 X", "001"}}},
    {"espacos_no_meio_ficam", "  0 1  2  ", {{"0 1  2", "0 1"}}},
    {"tab_no_fim_fica", " 001\t  \r", {{"001\t", "001"}}},
    {"um_e_dois_caracteres", "7\r\n12\r\n 3 \r\n", {{"7", "7"}, {"12", "12"}, {"3", "3"}}},
    {"bytes_altos", kAltos + "\r\n", {{kAltos, kAltos.substr(0, 3)}}},
    {"bytes_de_controle", kBaixos, {{kBaixos, kBaixos.substr(0, 3)}}},
    // A code that keeps an inner space, and one whose spaces go because the line ends there.
    {"espacos_no_codigo",
     "AB C\r\nA    X\r\n A  \r\nA B  \r\n  AB\r",
     {{"AB C", "AB "}, {"A    X", "A  "}, {"A", "A"}, {"A B", "A B"}, {"AB", "AB"}}},
    {"vazio", "", {}},
};

// Parameters print as their names, not as bytes.
void PrintTo(const CasoLeitor &caso, std::ostream *os) {
  *os << caso.nome;
}

class Leitor : public ::testing::TestWithParam<CasoLeitor> {
 protected:
  teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
};

TEST_P(Leitor, DaAsLinhasDoArquivo) {
  const CasoLeitor &caso = GetParam();
  teste::PastaTemporaria::EscreveLeiaute(caso.bytes);

  LeitorLeiaute leitor;
  for (size_t i = 0; i < caso.linhas.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    const auto linha = leitor.ProximaLinha();
    ASSERT_TRUE(linha.has_value());
    // The file's own bytes for the printer; one character per byte for the operator, and the
    // same bytes again when encoded.
    EXPECT_EQ(linha->bytes, caso.linhas[i].texto);
    EXPECT_EQ(linha->Texto.size(), caso.linhas[i].texto.size());
    EXPECT_EQ(ParaTexto8(linha->Texto), caso.linhas[i].texto);
    EXPECT_EQ(linha->Codigo.size(), caso.linhas[i].codigo.size());
    EXPECT_EQ(ParaTexto8(linha->Codigo), caso.linhas[i].codigo);
  }
  EXPECT_FALSE(leitor.ProximaLinha().has_value());
  EXPECT_FALSE(leitor.ProximaLinha().has_value()) << "the end of the file stays the end";
  leitor.Fecha();
}

// The bank list reads only each line's code; it must give exactly what ProximaLinha's Codigo is.
TEST_P(Leitor, CodigosBancoDaOCodigoDeCadaLinha) {
  const CasoLeitor &caso = GetParam();
  teste::PastaTemporaria::EscreveLeiaute(caso.bytes);
  std::vector<std::string> esperados;
  for (const auto &l : caso.linhas) esperados.push_back(l.codigo);
  std::vector<std::string> codigos;
  for (const auto &c : CodigosBanco()) codigos.push_back(ParaTexto8(c));
  EXPECT_EQ(codigos, esperados);
}

INSTANTIATE_TEST_SUITE_P(Bytes, Leitor, ::testing::ValuesIn(kCasosLeitor),
                         [](const auto &caso) { return std::string(caso.param.nome); });

TEST(LeitorTexto, DecodificaComoWindows1252) {
  teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
  // "Alteração" in windows-1252, the euro sign (0x80) and an undefined byte (0x81).
  teste::PastaTemporaria::EscreveLeiaute("\xC7\xE7\x80 Altera\xE7\xE3o \x80\x81\r\n");
  LeitorLeiaute leitor;
  const auto linha = leitor.ProximaLinha();
  ASSERT_TRUE(linha.has_value());
  EXPECT_EQ(linha->Texto, u"Çç€ Alteração €\u0081");
  EXPECT_EQ(linha->Codigo, u"Çç€");
}

TEST(LeitorTexto, NaoSeUsaDepoisDeFecha) {
  teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
  teste::PastaTemporaria::EscreveLeiaute("001\r\n");
  LeitorLeiaute leitor;
  leitor.Fecha();
  EXPECT_THROW(leitor.ProximaLinha(), std::logic_error);
  leitor.Fecha();  // a second close is harmless
}

TEST(LeitorTexto, CadaLeitorLeDoInicio) {
  teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
  teste::PastaTemporaria::EscreveLeiaute("001\r\n002\r\n");
  LeitorLeiaute a;
  ASSERT_EQ(a.ProximaLinha()->Texto, u"001");
  LeitorLeiaute b;
  EXPECT_EQ(b.ProximaLinha()->Texto, u"001");
  EXPECT_EQ(a.ProximaLinha()->Texto, u"002");
}

struct CasoTamanho {
  size_t bytes;
  int16_t esperado;
};

TEST(Tamanho, DentroDoLimite) {
  const CasoTamanho casos[] = {{0, 0}, {1, 1}, {200, 200}, {32767, 32767}};
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.bytes);
    teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
    teste::PastaTemporaria::EscreveLeiaute(std::string(caso.bytes, 'x'));
    EXPECT_EQ(TamanhoLeiaute(), caso.esperado);
  }
}

TEST(Tamanho, AcimaDoLimiteEstouraComTamanhoELimite) {
  // 65,536 would wrap to 0 in 16 bits.
  for (const size_t bytes : {32768u, 65536u, 100000u}) {
    SCOPED_TRACE(bytes);
    teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
    teste::PastaTemporaria::EscreveLeiaute(std::string(bytes, 'x'));
    try {
      TamanhoLeiaute();
      ADD_FAILURE() << "no overflow";
    } catch (const std::overflow_error &e) {
      EXPECT_EQ(std::string(e.what()), "Estouro: o arquivo LEIAUTE.TXT tem " +
                                           std::to_string(bytes) +
                                           " bytes, acima do limite de 32767 bytes");
    }
  }
}

// The three ways in to the file, each driven to read it whole.
const std::vector<std::pair<const char *, std::function<void()>>> kOperacoes = {
    {"TamanhoLeiaute", [] { TamanhoLeiaute(); }},
    {"LeitorLeiaute",
     [] {
       LeitorLeiaute leitor;
       while (leitor.ProximaLinha()) {
       }
     }},
    {"CodigosBanco", [] { CodigosBanco(); }},
};

// Frees a reader blocked on a FIFO named LEIAUTE.TXT in the current folder once a deadline
// passes: opening the other end unblocks an open, closing it gives the reader end of file.
class Vigia {
 public:
  Vigia() : pasta_(std::filesystem::current_path()), fio_([this] { Roda(); }) {}
  ~Vigia() { Encerra(); }
  // Stops the watchdog; true when it had to free a blocked reader.
  bool Encerra() {
    {
      std::lock_guard trava(mutex_);
      fim_ = true;
    }
    cv_.notify_all();
    if (fio_.joinable()) fio_.join();
    return disparou_;
  }

 private:
  void Roda() {
    std::unique_lock trava(mutex_);
    if (cv_.wait_for(trava, std::chrono::seconds(20), [this] { return fim_; })) return;
    disparou_ = true;
    const int fd = open((pasta_ / "LEIAUTE.TXT").c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  }

  std::filesystem::path pasta_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool fim_ = false;
  bool disparou_ = false;
  std::thread fio_;
};

std::string MensagemDe(const std::function<void()> &operacao) {
  try {
    operacao();
  } catch (const std::runtime_error &e) {
    return e.what();
  }
  return "(no failure)";
}

TEST(Falhas, ArquivoAusente) {
  teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
  // A name in another case is another file.
  teste::PastaTemporaria::EscreveLeiaute("001\r\n");
  std::filesystem::rename("LEIAUTE.TXT", "leiaute.txt");
  for (const auto &[nome, operacao] : kOperacoes)
    EXPECT_EQ(MensagemDe(operacao), "Arquivo não encontrado: LEIAUTE.TXT na pasta " +
                                        std::filesystem::current_path().string())
        << nome;
}

// Tests run as root, where file permissions do not stop reading, so the unreadable files here
// are ones that fail for root too: a folder of that name, and a symbolic link to itself.
TEST(Falhas, PastaComONomeDoArquivo) {
  teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
  std::filesystem::create_directory("LEIAUTE.TXT");
  for (const auto &[nome, operacao] : kOperacoes)
    EXPECT_EQ(MensagemDe(operacao),
              "Não foi possível ler o arquivo LEIAUTE.TXT: é uma pasta, não um arquivo")
        << nome;
}

TEST(Falhas, LinkQueApontaParaSiMesmo) {
  teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
  std::filesystem::create_symlink("LEIAUTE.TXT", "LEIAUTE.TXT");
  const std::string causa = std::generic_category().message(ELOOP);
  for (const auto &[nome, operacao] : kOperacoes)
    EXPECT_EQ(MensagemDe(operacao), "Não foi possível ler o arquivo LEIAUTE.TXT: " + causa) << nome;
}

// A name that is not a regular file is refused at once: a FIFO would otherwise block the open
// (or the first read) until a writer came, and a device could give bytes without end.
struct CasoNaoComum {
  const char *nome;
  std::function<void()> cria;
};

TEST(Falhas, NomeQueNaoEArquivoComumERecusadoSemBloquear) {
  const CasoNaoComum casos[] = {
      {"FIFO", [] { ASSERT_EQ(mkfifo("LEIAUTE.TXT", 0644), 0) << std::strerror(errno); }},
      {"dispositivo", [] { std::filesystem::create_symlink("/dev/zero", "LEIAUTE.TXT"); }},
  };
  for (const auto &caso : casos) {
    for (const auto &[nome, operacao] : kOperacoes) {
      SCOPED_TRACE(std::string(caso.nome) + " " + nome);
      teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
      caso.cria();
      // Should the operation block on the FIFO, this opens and closes its other end after a
      // generous deadline, so the test fails instead of hanging.
      Vigia vigia;
      const std::string mensagem = MensagemDe(operacao);
      EXPECT_FALSE(vigia.Encerra()) << "blocked on LEIAUTE.TXT until the watchdog freed it";
      EXPECT_EQ(mensagem, "Não foi possível ler o arquivo LEIAUTE.TXT: não é um arquivo comum");
    }
  }
}

TEST(Codigos, EmOrdemComRepetidosEVazios) {
  teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
  teste::PastaTemporaria::EscreveLeiaute(
      "001 A\r\n\r\n002 B\r\n001 C\r\n   \r\n7\r\n12\r\n\t33 x\r002\n9\r\n");
  const std::vector<std::u16string> esperados = {u"001", u"",   u"002",  u"001", u"",
                                                 u"7",   u"12", u"\t33", u"002"};
  EXPECT_EQ(CodigosBanco(), esperados);
}

TEST(Codigos, ArquivoVazioNaoDaNenhum) {
  teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
  teste::PastaTemporaria::EscreveLeiaute("");
  EXPECT_TRUE(CodigosBanco().empty());
}

TEST(Codigos, LeArquivoAcimaDoLimiteInteiro) {
  teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
  std::string bytes;
  std::vector<std::u16string> esperados;
  for (int i = 0; i < 1000; ++i) {
    char codigo[4];
    ASSERT_EQ(std::snprintf(codigo, sizeof codigo, "%03d", i), 3);
    bytes += teste::LinhaDe(codigo, 39) + "\r\n";
    esperados.push_back(DeTexto8(codigo));
  }
  teste::PastaTemporaria::EscreveLeiaute(bytes);
  ASSERT_EQ(bytes.size(), 41000u);
  EXPECT_EQ(CodigosBanco(), esperados);
  EXPECT_THROW(TamanhoLeiaute(), std::overflow_error);
}

}  // namespace

// The window's reader: the bank list and the lines a load sends, from the same table of files
// that the check and the command line's load use. A leading BOM is no part of any line.
TEST(Achados, OLeitorDaJanelaComoACarga) {
  for (const auto &c : teste::ArquivosComAchados()) {
    SCOPED_TRACE(c.nome);
    teste::PastaTemporaria pasta{"leiaute", teste::Atual::Sim};
    teste::PastaTemporaria::EscreveLeiaute(c.bytes);
    std::vector<std::string> codigos;
    for (const auto &codigo : CodigosBanco()) codigos.push_back(ParaTexto8(codigo));
    EXPECT_EQ(codigos, c.codigos);
    const ArquivoLeiaute arquivo = ArquivoLeiaute::Le();
    EXPECT_EQ(arquivo.Bytes(), c.bytes);
    std::vector<std::string> quadros;
    for (const auto &linha : arquivo.Linhas()) quadros.push_back("*38|" + linha.bytes);
    EXPECT_EQ(quadros, c.quadros);
    const std::vector<carga::Achado> achados = Verifica(arquivo);
    ASSERT_EQ(achados.size(), c.achados.size());
    for (size_t i = 0; i < achados.size(); ++i) {
      EXPECT_TRUE(achados[i].texto.starts_with(c.achados[i])) << achados[i].texto;
      // Every finding of the table refuses a load: the window's reader sees what the load
      // would refuse, not only the same words.
      EXPECT_TRUE(achados[i].bloqueia) << achados[i].texto;
    }
  }
}

// A control byte in the code blocks: C0 but NUL (which has its own finding) and TAB before the
// code, DEL, and the five bytes that windows-1252 leaves undefined. The code page's other bytes
// of 0x80..0xA0 are letters and signs ("€", "ž", the no-break space), which do not.
TEST(Achados, ByteDeControleNoCodigo) {
  const struct {
    unsigned char byte;
    bool bloqueia;
  } casos[] = {
      {0x01, true}, {0x1B, true}, {0x1F, true}, {0x7F, true},  {0x81, true},  {0x8D, true},
      {0x8F, true}, {0x90, true}, {0x9D, true}, {0x80, false}, {0x9E, false}, {0xA0, false},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    const std::string bytes = std::string("0") + static_cast<char>(c.byte) + "1 A\r\n";
    const auto achados = Verifica(ArquivoLeiaute(bytes));
    const bool controle = std::any_of(achados.begin(), achados.end(), [](const auto &a) {
      return a.tipo == carga::TipoAchado::Controle && a.bloqueia && a.linha == 1;
    });
    EXPECT_EQ(controle, c.bloqueia);
    if (!c.bloqueia) {
      EXPECT_TRUE(achados.empty()) << achados.front().texto;
    }
  }
}

// Findings of one kind past the first twenty are counted in one more, so the check's output
// stays short whatever the file holds; each kind is counted on its own.
TEST(Achados, RepetidosAlemDeVinteSaoContados) {
  std::string bytes;
  for (int i = 0; i < 30; ++i) bytes += "001 A\r\n\r\n";
  const auto achados = Verifica(ArquivoLeiaute(bytes));
  ASSERT_EQ(achados.size(), 42u);
  EXPECT_EQ(achados[40].linha, 0);
  EXPECT_EQ(achados[40].texto,
            "e mais 10 linhas em branco (só os 20 primeiros de cada tipo são listados)");
  EXPECT_TRUE(achados[41].texto.starts_with("e mais 9 códigos de banco repetidos"));
  EXPECT_TRUE(achados[41].bloqueia);
}
