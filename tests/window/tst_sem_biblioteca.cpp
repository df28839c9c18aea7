// The handlers when the printer-link library cannot be found: the process runs with
// LD_LIBRARY_PATH on an empty folder and no libQuorvel.so beside it or in the system.
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "tests/support/fake_quorvel/fake_quorvel.h"
#include "tests/support/operador_qt.h"
#include "tests/support/pasta_temporaria.h"
#include "window/qt/janela_qt.h"

using janela_qt::JanelaQt;

class TstSemBiblioteca : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<teste::PastaTemporaria> pasta_;
  std::unique_ptr<JanelaQt> f_;

  QList<teste::Caixa> ClicaEFecha(const char *nome) { return teste::ClicaEFecha(*f_, nome); }
  QString Retorno() { return teste::Controle<QLabel>(*f_, "Lbl_retorno")->text(); }

 private slots:
  void init() {
    pasta_ = std::make_unique<teste::PastaTemporaria>("janela", teste::Atual::Sim);
    teste::PastaTemporaria::EscreveLeiaute("001 AAA\r\n");
    f_ = std::make_unique<JanelaQt>();
    teste::Captura captura;
    QVERIFY(f_->Carrega());
    f_->show();
    QVERIFY(QTest::qWaitForWindowExposed(f_.get()));
  }
  void cleanup() {
    f_.reset();
    pasta_.reset();
    QVERIFY(!fake::Carregada());
  }

  // The failure is reported, the handler stops where it failed, and a later click tries again.
  void falhaRelatadaEJanelaContinua_data() {
    QTest::addColumn<QString>("botao");
    QTest::newRow("Abre Porta") << "Cmd_Abre";
    QTest::newRow("Fecha Porta") << "Cmd_Fecha";
  }
  void falhaRelatadaEJanelaContinua() {
    QFETCH(QString, botao);
    QVERIFY(ClicaEFecha("Opt_Com1").isEmpty());
    for (int vez = 0; vez < 2; ++vez) {
      const auto caixas = ClicaEFecha(qPrintable(botao));
      QCOMPARE(caixas.size(), 1);
      QCOMPARE(caixas[0].icone, QMessageBox::Critical);
      QCOMPARE(caixas[0].titulo, QStringLiteral("Alteração dos Leiautes de Cheque"));
      QVERIFY(caixas[0].soOk);
      QVERIFY2(caixas[0].texto.contains(QStringLiteral("libQuorvel.so")),
               qPrintable(caixas[0].texto));
      QVERIFY(f_->isVisible());
      QCOMPARE(Retorno(), QStringLiteral("Porta Fechada"));
      QCOMPARE(f_->form().RetornoAbre, int16_t(0));
      QVERIFY(!teste::Controle(*f_, "Cmd_Enviar")->isEnabled());
    }
    QVERIFY(teste::Controle<QRadioButton>(*f_, "Opt_Com1")->isChecked());
  }

  // Closing the window calls the close function, whose failure is skipped: the window closes.
  void unloadFechaMesmoSemBiblioteca() {
    teste::Captura captura;
    QVERIFY(f_->close());
    QVERIFY(!f_->isVisible());
    QVERIFY(captura.caixas().isEmpty());
  }
};

QTEST_MAIN(TstSemBiblioteca)
#include "tst_sem_biblioteca.moc"
