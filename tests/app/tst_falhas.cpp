// The whole program under printer faults, file faults and bad devices: the real Form1 against
// the stand-in printer-link library (found by the program's own lookup through
// LD_LIBRARY_PATH) and the simulated printer on a pseudo-terminal. Each case checks what the
// operator is shown, what the printer recorded, and that the program goes on.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "quorvel.h"
#include "tests/support/pasta_temporaria.h"
#include "tests/support/programa_falhas.h"
#include "window/qt/programa.h"

using janela_qt::Executa;
using simulador::Simulador;
using teste::Caixa;
using teste::kConcluida;
using teste::kLeiaute;
using teste::kQuadros;
using teste::kTitulo;
using teste::Registro;

namespace {

// How LEIAUTE.TXT is spoiled.
enum class Estrago { Remove, Pasta, LinkEmLaco, Fifo, Cresce };

// A message compared with its expected text, where "<pasta>" stands for the absolute folder
// searched (the test's own temporary one).
void ComparaMensagem(const QString &texto, const QString &esperado) {
  const qsizetype pasta = esperado.indexOf(QStringLiteral("<pasta>"));
  if (pasta < 0) {
    QCOMPARE(texto, esperado);
    return;
  }
  QVERIFY2(texto.startsWith(esperado.left(pasta)), qPrintable(texto));
  QVERIFY2(QDir::isAbsolutePath(texto.mid(pasta)), qPrintable(texto));
}

void Estraga(Estrago e) {
  teste::PastaTemporaria::ApagaLeiaute();
  switch (e) {
    case Estrago::Remove:
      break;
    case Estrago::Pasta:
      std::filesystem::create_directory("LEIAUTE.TXT");
      break;
    case Estrago::LinkEmLaco:
      std::filesystem::create_symlink("LEIAUTE.TXT", "LEIAUTE.TXT");
      break;
    case Estrago::Fifo:
      if (mkfifo("LEIAUTE.TXT", 0644) != 0) qFatal("mkfifo failed");
      break;
    case Estrago::Cresce: {
      // The layout, then filler lines up to one byte past the limit.
      QByteArray b = kLeiaute + "\r\n";
      while (b.size() < 32768) b += "999 " + QByteArray(60, 'x') + "\r\n";
      b.truncate(32768);
      teste::PastaTemporaria::EscreveLeiaute(b.toStdString());
      break;
    }
  }
}

const QString kNaoLe = QStringLiteral("Não foi possível ler o arquivo LEIAUTE.TXT: ");

// The longest a command can take against a printer that never answers: the write's bound at
// 9600 bits/s for these short frames (twice the frame's time plus one read wait, well under
// 400 ms), then eleven reads of QUORVEL_ESPERA_LEITURA_MS each.
constexpr qint64 kPorComandoMs = 400 + 11 * QUORVEL_ESPERA_LEITURA_MS;
// Room for a loaded machine and the sanitizers; a deadline, not a speed goal.
constexpr qint64 kFolgaMs = 20000;

}  // namespace

Q_DECLARE_METATYPE(Estrago)

class TstFalhas : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<teste::PastaTemporaria> pasta_;

 private slots:
  void init() {
    pasta_ = std::make_unique<teste::PastaTemporaria>("falhas", teste::Atual::Sim);
    teste::PastaTemporaria::EscreveLeiaute(kLeiaute.toStdString());
  }
  void cleanup() {
    pasta_.reset();
    unsetenv("QUORVEL_COM1");
  }

  void impressoraFalhaNaCargaTotal_data();
  void impressoraFalhaNaCargaTotal();
  void arquivoFalhaNoInicio_data();
  void arquivoFalhaNoInicio();
  void arquivoFalhaDepoisDoInicio_data();
  void arquivoFalhaDepoisDoInicio();
  void dispositivoQueNaoServe_data();
  void dispositivoQueNaoServe();
};

void TstFalhas::impressoraFalhaNaCargaTotal_data() {
  QTest::addColumn<QStringList>("falha");
  QTest::addColumn<QString>("mensagem");
  QTest::addColumn<int>("icone");
  QTest::addColumn<QStringList>("registro");
  QTest::addColumn<int>("mudos");  // commands that meet a printer that never answers
  const int aviso = QMessageBox::Warning, info = QMessageBox::Information;
  QTest::newRow("sem falha") << QStringList{} << kConcluida << info << kQuadros << 0;
  // Goes mute after two commands: the other three are taken and recorded, never answered.
  QTest::newRow("impressora muda no meio")
      << QStringList{"--fault", "silent-after:2"}
      << QStringLiteral("O ECF não confirmou 3 de 5 comandos!!!") << aviso << kQuadros << 3;
  // Hangs up when the third frame arrives: the first two arrived, nothing after them. Commands
  // that could not be written make a failure, told with its cause, never the printer's silence.
  QTest::newRow("linha desliga no meio")
      << QStringList{"--fault", "hangup-after:2"}
      << QStringLiteral(
             "linha 4 não enviada: a ligação caiu (ECFWriteSerial devolveu -11) (2 de "
             "5 comandos não enviados)")
      << int(QMessageBox::Critical) << kQuadros.mid(0, 2) << 0;
  QTest::newRow("recusa todos") << QStringList{"--fault", "refuse"}
                                << QStringLiteral("O ECF não confirmou 5 de 5 comandos!!!") << aviso
                                << QStringList{} << 0;
  QTest::newRow("respostas quebradas")
      << QStringList{"--fault", "garble"}
      << QStringLiteral("O ECF não confirmou 5 de 5 comandos!!!") << aviso << kQuadros << 0;
}

void TstFalhas::impressoraFalhaNaCargaTotal() {
  QFETCH(QStringList, falha);
  QFETCH(QString, mensagem);
  QFETCH(int, icone);
  QFETCH(QStringList, registro);
  QFETCH(int, mudos);

  std::vector<std::string> opcoes;
  for (const QString &o : falha) opcoes.push_back(o.toStdString());
  Simulador sim(opcoes);
  sim.UsaComoCom(1);
  teste::Janela j;
  QVERIFY(j.Inicia());
  QVERIFY(j.AbreCom1().isEmpty());
  QCOMPARE(j.Retorno(), QStringLiteral("Porta Aberta"));
  QVERIFY(j.Clica("Opt_Total").isEmpty());

  qint64 ms = 0;
  const QList<Caixa> caixas = j.Envia(ms);
  QCOMPARE(caixas.size(), 1);
  // The message; after a load that went wrong, the library that spoke to the printer.
  const QString biblioteca = QStringLiteral("\r\n\r\nBiblioteca: ");
  QCOMPARE(caixas[0].texto.left(caixas[0].texto.indexOf(biblioteca)), mensagem);
  QCOMPARE(caixas[0].texto.endsWith(QStringLiteral("/libQuorvel.so")),
           icone != int(QMessageBox::Information));
  QCOMPARE(int(caixas[0].icone), icone);
  QCOMPARE(caixas[0].titulo, kTitulo);
  QVERIFY(caixas[0].soOk);
  // Every line the printer took arrived byte for byte, in file order.
  QCOMPARE(Registro(sim), registro);
  // The run went through the whole file whatever the printer did.
  QCOMPARE(j.Banco(), QStringLiteral("Alteração do Banco: 005"));
  // Five lines count 325 bytes of progress, past the file's 48: the bar ends full.
  QCOMPARE(j.Barra()->Max(), float(kLeiaute.size()));
  QCOMPARE(j.Barra()->Value(), float(kLeiaute.size()));
  const qint64 limite = mudos * kPorComandoMs + kFolgaMs;
  QVERIFY2(ms < limite, qPrintable(QStringLiteral("%1 ms, bound %2 ms").arg(ms).arg(limite)));
  qInfo("load ended in %lld ms", ms);

  // The program goes on: the window is up and takes the next click.
  QVERIFY(j.Visivel());
  QVERIFY(j.Clica("Cmd_Fecha").isEmpty());
  QCOMPARE(j.Retorno(), QStringLiteral("Porta Fechada: "));
  QVERIFY(!j.C("Cmd_Enviar")->isEnabled());
}

void TstFalhas::arquivoFalhaNoInicio_data() {
  QTest::addColumn<Estrago>("estrago");
  QTest::addColumn<QString>("mensagem");
  QTest::newRow("ausente") << Estrago::Remove
                           << QStringLiteral(
                                  "Arquivo não encontrado: LEIAUTE.TXT na pasta <pasta>");
  QTest::newRow("pasta com o nome") << Estrago::Pasta << kNaoLe + "é uma pasta, não um arquivo";
  // Tests run as root, whom permissions do not stop: a link to itself cannot be read by anyone.
  QTest::newRow("ilegivel") << Estrago::LinkEmLaco
                            << kNaoLe +
                                   QString::fromStdString(std::generic_category().message(ELOOP));
  // Would block the start-up for good if it were opened as a file.
  QTest::newRow("fifo") << Estrago::Fifo << kNaoLe + "não é um arquivo comum";
}

void TstFalhas::arquivoFalhaNoInicio() {
  QFETCH(Estrago, estrago);
  QFETCH(QString, mensagem);
  Simulador sim;
  sim.UsaComoCom(1);
  Estraga(estrago);

  teste::Captura captura;
  QCOMPARE(Executa(), 1);                // the program's own start-up path
  QCOMPARE(captura.caixas().size(), 1);  // the failure, and no reminder after it
  const Caixa c = captura.caixas().front();
  ComparaMensagem(c.texto, mensagem);
  QCOMPARE(c.icone, QMessageBox::Critical);
  QCOMPARE(c.titulo, kTitulo);
  QVERIFY(c.soOk);
  QVERIFY(!c.janelaVisivel);  // ended before the window was shown
  QVERIFY(Registro(sim).isEmpty());
}

void TstFalhas::arquivoFalhaDepoisDoInicio_data() {
  QTest::addColumn<Estrago>("estrago");
  QTest::addColumn<QString>("mensagem");
  QTest::newRow("removido antes de Enviar")
      << Estrago::Remove << QStringLiteral("Arquivo não encontrado: LEIAUTE.TXT na pasta <pasta>");
  QTest::newRow("cresceu alem de 32767 bytes")
      << Estrago::Cresce
      << QStringLiteral(
             "Estouro: o arquivo LEIAUTE.TXT tem 32768 bytes, acima do limite de "
             "32767 bytes");
  QTest::newRow("trocado por uma pasta")
      << Estrago::Pasta << kNaoLe + "é uma pasta, não um arquivo";
  QTest::newRow("trocado por um fifo") << Estrago::Fifo << kNaoLe + "não é um arquivo comum";
}

void TstFalhas::arquivoFalhaDepoisDoInicio() {
  QFETCH(Estrago, estrago);
  QFETCH(QString, mensagem);
  Simulador sim;
  sim.UsaComoCom(1);
  teste::Janela j;
  QVERIFY(j.Inicia());
  QCOMPARE(j.C<QComboBox>("Combo_Banco")->count(), 5);
  QVERIFY(j.AbreCom1().isEmpty());
  QVERIFY(j.Clica("Opt_Total").isEmpty());
  const float maximo = j.Barra()->Max();

  Estraga(estrago);
  qint64 ms = 0;
  QList<Caixa> caixas = j.Envia(ms);
  QCOMPARE(caixas.size(), 1);
  ComparaMensagem(caixas[0].texto, mensagem);
  QCOMPARE(caixas[0].icone, QMessageBox::Critical);
  QCOMPARE(caixas[0].titulo, kTitulo);
  QVERIFY(caixas[0].soOk);
  // Nothing reached the printer or the window beyond the reset of the bar.
  QVERIFY(Registro(sim).isEmpty());
  QCOMPARE(j.Barra()->Max(), maximo);
  QCOMPARE(j.Barra()->Value(), 0.0f);
  QCOMPARE(j.Banco(), QString());
  QVERIFY(j.Visivel());
  QCOMPARE(j.Retorno(), QStringLiteral("Porta Aberta"));

  // The operator puts the file right and sends again, in the same run of the program.
  Estraga(Estrago::Remove);
  teste::PastaTemporaria::EscreveLeiaute(kLeiaute.toStdString());
  caixas = j.Envia(ms);
  QCOMPARE(caixas.size(), 1);
  QCOMPARE(caixas[0].texto, kConcluida);
  QCOMPARE(Registro(sim), kQuadros);
}

void TstFalhas::dispositivoQueNaoServe_data() {
  QTest::addColumn<QString>("dispositivo");
  QTest::newRow("nao existe") << QStringLiteral("/dev/nao-existe-ttyS9");
  QTest::newRow("arquivo comum") << QStringLiteral("COMUM.BIN");
  QTest::newRow("dispositivo que nao e terminal") << QStringLiteral("/dev/null");
  QTest::newRow("pasta") << QStringLiteral(".");
}

void TstFalhas::dispositivoQueNaoServe() {
  QFETCH(QString, dispositivo);
  if (dispositivo == QLatin1String("COMUM.BIN")) {
    QFile f(dispositivo);
    QVERIFY(f.open(QIODevice::WriteOnly));
  }
  setenv("QUORVEL_COM1", qPrintable(dispositivo), 1);
  teste::Janela j;
  QVERIFY(j.Inicia());
  // A refused open is told by the caption alone, and the load stays out of reach.
  QVERIFY(j.AbreCom1().isEmpty());
  QCOMPARE(j.Retorno(), QStringLiteral("Erro Ao Abrir a Porta"));
  QVERIFY(j.F().RetornoAbre < 0);
  QVERIFY(!j.C("Opt_Total")->isEnabled());
  QVERIFY(!j.C("Cmd_Enviar")->isEnabled());
  QVERIFY(j.Visivel());
  if (dispositivo == QLatin1String("COMUM.BIN")) QCOMPARE(QFile(dispositivo).size(), 0);

  // The operator connects the printer and opens again: the link works.
  Simulador sim;
  sim.UsaComoCom(1);
  QVERIFY(j.Clica("Cmd_Abre").isEmpty());
  QCOMPARE(j.Retorno(), QStringLiteral("Porta Aberta"));
  QVERIFY(j.Clica("Opt_Total").isEmpty());
  qint64 ms = 0;
  const QList<Caixa> caixas = j.Envia(ms);
  QCOMPARE(caixas.size(), 1);
  QCOMPARE(caixas[0].texto, kConcluida);
  QCOMPARE(Registro(sim), kQuadros);
}

// QtTest's main, which cppcheck cannot expand without Qt's configuration.
// cppcheck-suppress unknownMacro
FALHAS_MAIN(TstFalhas)
#include "tst_falhas.moc"
