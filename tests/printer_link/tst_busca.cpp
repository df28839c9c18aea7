// The library lookup under hostile folders: which file is the library, what a broken one
// does, what a library's standard output reaches, and the system's ld.so.conf. Each test sets
// LD_LIBRARY_PATH (read by the lookup at its first call) in its own process (ctest runs every
// test in a process of its own), so each one starts with no library loaded.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "caminhos.h"
#include "printer_link/comando.h"
#include "printer_link/ld_so_conf_posix.h"
#include "printer_link/ligacao.h"
#include "tests/support/fake_quorvel/fake_quorvel.h"
#include "tests/support/pasta_temporaria.h"

namespace {

namespace fs = std::filesystem;

std::string Le(const fs::path &arquivo) {
  std::ifstream f(arquivo, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void Busca(const std::vector<fs::path> &pastas) {
  std::string lista;
  for (const auto &p : pastas) lista += (lista.empty() ? "" : ":") + p.string();
  ASSERT_EQ(setenv("LD_LIBRARY_PATH", lista.c_str(), 1), 0);
}

const fs::path kCompleta = fs::path(caminho::kFakeCompleta).parent_path();

// ---- A broken library first in the search order --------------------------------------------

struct CasoQuebrada {
  const char *nome;
  std::function<void(const fs::path &arquivo)> faz;  // makes the broken libQuorvel.so
  const char *motivo;                                // a part of the loader's reason
};

void PrintTo(const CasoQuebrada &c, std::ostream *os) {
  *os << c.nome;
}

class Quebrada : public ::testing::TestWithParam<CasoQuebrada> {};

TEST_P(Quebrada, FalhaNomeandoOCaminhoEOMotivoSemTentarAsPastasSeguintes) {
  teste::PastaTemporaria pasta("busca");
  const fs::path arquivo = pasta.Caminho() / "quebrada" / "libQuorvel.so";
  fs::create_directories(arquivo.parent_path());
  GetParam().faz(arquivo);
  // A good library follows: it must not replace the broken one.
  Busca({arquivo.parent_path(), kCompleta});

  for (int vez = 0; vez < 2; ++vez) {  // a later call tries again, and fails the same way
    SCOPED_TRACE(vez);
    std::string mensagem;
    try {
      ecf::ECFOpenSerial(1, 9600, 10, 1, 1, u"serial");
    } catch (const std::runtime_error &e) {
      mensagem = e.what();
    }
    EXPECT_TRUE(
        mensagem.starts_with("Não foi possível carregar a biblioteca de comunicação com o ECF " +
                             arquivo.string() + " ("))
        << mensagem;
    EXPECT_NE(mensagem.find(GetParam().motivo), std::string::npos) << mensagem;
    EXPECT_NE(mensagem.find("nenhuma outra é tentada"), std::string::npos) << mensagem;
    EXPECT_FALSE(fake::Carregada()) << "a later folder's library was loaded";
    EXPECT_EQ(ecf::CaminhoBiblioteca(), "");
  }
}

// Makes a copy of the fake whose ELF header says 32-bit: a library of another architecture.
void OutraArquitetura(const fs::path &arquivo) {
  fs::copy_file(caminho::kFakeCompleta, arquivo);
  std::fstream f(arquivo, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(4);  // EI_CLASS
  f.put(1);    // ELFCLASS32
  if (!f.flush()) throw std::runtime_error("cannot patch " + arquivo.string());
}

INSTANTIATE_TEST_SUITE_P(
    Busca, Quebrada,
    ::testing::Values(
        CasoQuebrada{"outra_arquitetura", OutraArquitetura, "ELFCLASS32"},
        CasoQuebrada{"nao_e_biblioteca",
                     [](const fs::path &a) {
                       std::ofstream(a) << "isto não é uma biblioteca, mas um texto qualquer "
                                           "que ocupa mais que um cabeçalho ELF\n";
                     },
                     "ELF"},
        CasoQuebrada{"vazio", [](const fs::path &a) { std::ofstream{a}; }, "too short"},
        CasoQuebrada{"dependencia_ausente",
                     [](const fs::path &a) { fs::copy_file(caminho::kBibliotecaDependente, a); },
                     DEPENDENCIA_AUSENTE}),
    [](const auto &caso) { return std::string(caso.param.nome); });

// ---- What is not a regular file is passed over ----------------------------------------------

TEST(Busca, PastaDeMesmoNomeEPassada) {
  teste::PastaTemporaria pasta("busca");
  fs::create_directories(pasta.Caminho() / "pasta" / "libQuorvel.so");
  Busca({pasta.Caminho() / "pasta", kCompleta});
  EXPECT_EQ(ecf::ECFCloseSerial(), 0);
  EXPECT_EQ(ecf::CaminhoBiblioteca(), caminho::kFakeCompleta);
}

TEST(Busca, FifoEPassadoSemBloquear) {
  teste::PastaTemporaria pasta("busca");
  const fs::path fifo = pasta.Caminho() / "fifo" / "libQuorvel.so";
  fs::create_directories(fifo.parent_path());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Busca({fifo.parent_path(), kCompleta});

  // Opening the FIFO to read would wait for a writer: a watcher becomes that writer if the
  // call has not returned within a generous bound, so that a fault fails here instead of
  // hanging, and says so.
  std::mutex m;
  std::condition_variable cv;
  bool terminou = false;
  bool bloqueou = false;
  std::thread vigia([&] {
    std::unique_lock trava(m);
    if (cv.wait_for(trava, std::chrono::seconds(20), [&] { return terminou; })) return;
    bloqueou = true;
    trava.unlock();
    std::ofstream{fifo};  // unblocks the reader
  });
  int16_t r = 99;
  std::string mensagem;
  try {
    r = ecf::ECFCloseSerial();
  } catch (const std::runtime_error &e) {
    mensagem = e.what();
  }
  {
    std::lock_guard trava(m);
    terminou = true;
  }
  cv.notify_one();
  vigia.join();
  EXPECT_FALSE(bloqueou) << "the lookup opened the FIFO";
  EXPECT_EQ(mensagem, "");
  EXPECT_EQ(r, 0);
  EXPECT_EQ(ecf::CaminhoBiblioteca(), caminho::kFakeCompleta);
}

// ---- The library in use, named --------------------------------------------------------------

// Runs `corpo` with descriptors 1 and 2 going to files, and gives what each received.
struct Capturado {
  std::string saida;
  std::string erros;
};

Capturado Captura(const std::function<void()> &corpo) {
  teste::PastaTemporaria pasta("busca");
  const fs::path saida = pasta.Caminho() / "saida";
  const fs::path erros = pasta.Caminho() / "erros";
  std::cout.flush();
  static_cast<void>(std::fflush(stdout));
  static_cast<void>(std::fflush(stderr));
  const int antesSaida = dup(1);
  const int antesErros = dup(2);
  FILE *s = std::fopen(saida.c_str(), "w");
  FILE *e = std::fopen(erros.c_str(), "w");
  dup2(fileno(s), 1);
  dup2(fileno(e), 2);
  static_cast<void>(std::fclose(s));
  static_cast<void>(std::fclose(e));
  corpo();
  std::cout.flush();
  static_cast<void>(std::fflush(stdout));
  static_cast<void>(std::fflush(stderr));
  dup2(antesSaida, 1);
  dup2(antesErros, 2);
  close(antesSaida);
  close(antesErros);
  return {Le(saida), Le(erros)};
}

size_t Conta(const std::string &texto, const std::string &trecho) {
  size_t n = 0;
  for (size_t i = texto.find(trecho); i != std::string::npos; i = texto.find(trecho, i + 1)) ++n;
  return n;
}

TEST(Busca, CaminhoDaBibliotecaEmUsoENomeadoNoRastro) {
  Busca({fs::path("/nao/existe"), kCompleta});
  EXPECT_EQ(ecf::CaminhoBiblioteca(), "");  // nothing loaded yet
  ASSERT_EQ(setenv("QUORVEL_DEBUG", "1", 1), 0);
  const Capturado c = Captura([] { EXPECT_EQ(ecf::ECFCloseSerial(), 0); });
  EXPECT_EQ(ecf::CaminhoBiblioteca(), caminho::kFakeCompleta);
  EXPECT_TRUE(fs::path(ecf::CaminhoBiblioteca()).is_absolute());
  EXPECT_EQ(c.erros, std::string("leiaute-cheque: biblioteca de comunicação com o ECF: ") +
                         caminho::kFakeCompleta + "\n");
  EXPECT_EQ(c.saida, "");
}

TEST(Busca, SemRastroNadaEEscrito) {
  Busca({kCompleta});
  ASSERT_EQ(unsetenv("QUORVEL_DEBUG"), 0);
  const Capturado c = Captura([] { EXPECT_EQ(ecf::ECFCloseSerial(), 0); });
  EXPECT_EQ(c.erros, "");
  EXPECT_EQ(ecf::CaminhoBiblioteca(), caminho::kFakeCompleta);
}

// ---- A library that prints on standard output ------------------------------------------------

TEST(Busca, SaidaDaBibliotecaVaiParaOsErrosEADoProgramaFica) {
  Busca({fs::path(caminho::kFakeFala).parent_path()});
  const Capturado c = Captura([] {
    std::cout << "programa 1\n";
    EXPECT_EQ(ecf::ECFOpenSerial(1, 9600, 10, 1, 1, u"serial"), 0);
    std::printf("programa 2\n");
    EXPECT_EQ(ecf::ECFWriteSerial("*38|001", 7, u"Serial"), 7);
    std::string resposta(16, ' ');
    EXPECT_EQ(ecf::ECFReadSerial(resposta, 16, u"Serial"), 1);
    std::cout << "programa 3\n";
    EXPECT_EQ(ecf::ECFCloseSerial(), 0);
    std::cout << "programa 4" << std::endl;
  });
  EXPECT_EQ(c.saida, "programa 1\nprograma 2\nprograma 3\nprograma 4\n");
  for (const char *quando :
       {"carregada", "ECFOpenSerial", "ECFWriteSerial", "ECFReadSerial", "ECFCloseSerial"}) {
    EXPECT_NE(c.erros.find(std::string("fake (stdio): ") + quando + "\n"), std::string::npos)
        << quando << " in:\n"
        << c.erros;
    EXPECT_NE(c.erros.find(std::string("fake (descritor 1): ") + quando + "\n"), std::string::npos)
        << quando << " in:\n"
        << c.erros;
  }
}

// One redirection for a run of calls: a command's exchange (its write and reads) and nested
// ones. What the library prints still reaches standard error, the program's own output before
// and after stays on standard output, and a run after standard output was pointed elsewhere
// puts back the new one.
TEST(Busca, UmaSaidaParaVariasChamadasEDepoisADoPrograma) {
  Busca({fs::path(caminho::kFakeFala).parent_path()});
  const Capturado primeira = Captura([] {
    std::printf("programa 1\n");  // left in stdio's buffer
    EXPECT_EQ(ecf::ECFOpenSerial(1, 9600, 10, 1, 1, u"serial"), 0);
    EXPECT_EQ(ecf::EnviaComando("001"), 1);
    {
      const ecf::SaidaDaBiblioteca fora;
      {
        const ecf::SaidaDaBiblioteca dentro;
        EXPECT_EQ(ecf::ECFWriteSerial("*38|002", 7, u"Serial"), 7);
      }
      std::string resposta(16, ' ');
      EXPECT_EQ(ecf::ECFReadSerial(resposta, 16, u"Serial"), 1);
    }
    std::cout << "programa 2" << std::endl;
  });
  EXPECT_EQ(primeira.saida, "programa 1\nprograma 2\n");
  EXPECT_EQ(Conta(primeira.erros, "fake (descritor 1): ECFWriteSerial\n"), 2) << primeira.erros;
  EXPECT_EQ(Conta(primeira.erros, "fake (stdio): ECFReadSerial\n"), 2) << primeira.erros;
  const Capturado segunda = Captura([] {
    EXPECT_EQ(ecf::EnviaComando("003"), 1);
    std::cout << "programa 3" << std::endl;
  });
  EXPECT_EQ(segunda.saida, "programa 3\n");
  EXPECT_EQ(Conta(segunda.erros, "fake (descritor 1): ECFWriteSerial\n"), 1) << segunda.erros;
  EXPECT_EQ(Conta(segunda.erros, "fake (stdio): ECFReadSerial\n"), 1) << segunda.erros;
}

// ---- ld.so.conf ------------------------------------------------------------------------------

TEST(LdSoConf, CadaArquivoELidoUmaSoVez) {
  // Twenty files that each include their own glob, as a careless package's might.
  teste::PastaTemporaria pasta("busca");
  const fs::path d = pasta.Caminho() / "ld.so.conf.d";
  std::vector<std::string> esperadas = {"/primeira"};
  for (int i = 0; i < 20; ++i) {
    char nome[16];
    static_cast<void>(std::snprintf(nome, sizeof nome, "%02d.conf", i));
    const std::string folder = "/pasta/" + std::to_string(i);
    pasta.Escreve("ld.so.conf.d/" + std::string(nome),
                  folder + "\ninclude " + (d / "*.conf").string() + "\n  # comentário\n");
    esperadas.push_back(folder);
  }
  esperadas.push_back("/ultima");
  // Relative includes are taken from the file's own folder.
  const fs::path conf =
      pasta.Escreve("ld.so.conf", "/primeira\ninclude ld.so.conf.d/*.conf\n/ultima\n");
  EXPECT_EQ(ecf::PastasLdSoConf(conf.string()), esperadas);
}

TEST(LdSoConf, InclusaoDeSiMesmoEDeUmFifoNaoBloqueiam) {
  teste::PastaTemporaria pasta("busca");
  ASSERT_EQ(mkfifo((pasta.Caminho() / "fifo.conf").c_str(), 0600), 0);
  const fs::path conf =
      pasta.Escreve("ld.so.conf", "/a\ninclude " + (pasta.Caminho() / "ld.so.conf").string() +
                                      "\ninclude *.conf\n/b\n");
  EXPECT_EQ(ecf::PastasLdSoConf(conf.string()), (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(ecf::PastasLdSoConf((pasta.Caminho() / "nao_existe.conf").string()),
            std::vector<std::string>{});
}

}  // namespace
