// The printer-link library missing at "Abre Porta", then put in place while the program runs.
// LD_LIBRARY_PATH names a folder that exists from the start (the loader skips for good a
// folder that was missing when the process started) and is empty until the test copies the
// stand-in into it.
#include <QFile>
#include <filesystem>
#include <memory>

#include "caminhos.h"
#include "tests/support/pasta_temporaria.h"
#include "tests/support/programa_falhas.h"

using simulador::Simulador;
using teste::Caixa;

class TstFalhasBiblioteca : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<teste::PastaTemporaria> pasta_;
  const std::filesystem::path destino_ = std::filesystem::path(caminho::kPastaBiblioteca) /
                                         std::filesystem::path(caminho::kQuorvelSo).filename();

 private slots:
  void init() {
    std::filesystem::remove(destino_);  // left over from an earlier run
    pasta_ = std::make_unique<teste::PastaTemporaria>("falhas", teste::Atual::Sim);
    teste::PastaTemporaria::EscreveLeiaute(teste::kLeiaute.toStdString());
  }
  void cleanup() {
    pasta_.reset();
    std::filesystem::remove(destino_);
  }

  void bibliotecaPostaDepoisDaFalha();
};

void TstFalhasBiblioteca::bibliotecaPostaDepoisDaFalha() {
  Simulador sim;
  sim.UsaComoCom(1);
  teste::Janela j;
  QVERIFY(j.Inicia());  // the library is not needed to start

  QList<Caixa> caixas = j.AbreCom1();
  QCOMPARE(caixas.size(), 1);
  QCOMPARE(caixas[0].icone, QMessageBox::Critical);
  QCOMPARE(caixas[0].titulo, teste::kTitulo);
  QVERIFY(caixas[0].soOk);
  QVERIFY2(caixas[0].texto.startsWith(QStringLiteral(
               "Biblioteca de comunicação com o ECF não encontrada: libQuorvel.so (")),
           qPrintable(caixas[0].texto));
  QVERIFY(caixas[0].janelaVisivel);
  // The window stays as it was: the click changed nothing.
  QVERIFY(j.Visivel());
  QCOMPARE(j.Retorno(), QStringLiteral("Porta Fechada"));
  QVERIFY(!j.C("Cmd_Enviar")->isEnabled());

  // The operator installs the library; the next click opens the link.
  std::filesystem::copy_file(caminho::kQuorvelSo, destino_);
  caixas = j.Clica("Cmd_Abre");
  QVERIFY(caixas.isEmpty());
  QCOMPARE(j.Retorno(), QStringLiteral("Porta Aberta"));
  QCOMPARE(j.F().RetornoAbre, int16_t(0));
  QVERIFY(j.Clica("Opt_Total").isEmpty());
  qint64 ms = 0;
  caixas = j.Envia(ms);
  QCOMPARE(caixas.size(), 1);
  QCOMPARE(caixas[0].texto, teste::kConcluida);
  QCOMPARE(teste::Registro(sim), teste::kQuadros);
}

// QtTest's main, which cppcheck cannot expand without Qt's configuration.
// cppcheck-suppress unknownMacro
FALHAS_MAIN(TstFalhasBiblioteca)
#include "tst_falhas_biblioteca.moc"
