// The window's loads in the load log: one parseable line per load run, with the port and
// speed of the last open that succeeded.
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/fake_quorvel/fake_quorvel.h"
#include "tests/support/operador_qt.h"
#include "tests/support/pasta_temporaria.h"
#include "window/qt/janela_qt.h"

using janela_qt::JanelaQt;

namespace {

// Tests of the Qt window, driven by real clicks against the fake library, that read back the load
// log as JSON lines from XDG_STATE_HOME/leiaute-cheque/cargas.jsonl. Each test starts in a fresh
// temporary folder holding a two-layout LEIAUTE.TXT. XDG_STATE_HOME points inside that folder
// before the window is made, and the window is loaded under a capture and then shown. One test
// checks each field of the lines that loads write; the other puts a file where the log's folder
// should be and checks that the load behaves as usual.
std::vector<std::string> LinhasDoRegistro(const QString &estado) {
  std::ifstream f((estado + QStringLiteral("/leiaute-cheque/cargas.jsonl")).toStdString());
  std::vector<std::string> r;
  std::string l;
  while (std::getline(f, l)) r.push_back(l);
  return r;
}

}  // namespace

class TstRegistro : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<teste::PastaTemporaria> pasta_;
  std::unique_ptr<JanelaQt> f_;
  QString estado_;

  // Each click runs under its own Captura, so any box the click raises is taken by it and not left
  // waiting for the operator.
  void Clica(const char *nome) {
    teste::Captura captura;
    teste::Clica(teste::Controle<QAbstractButton>(*f_, nome));
  }

 private slots:
  void init() {
    fake::Fake().Reinicia();
    pasta_ = std::make_unique<teste::PastaTemporaria>("janela", teste::Atual::Sim);
    teste::PastaTemporaria::EscreveLeiaute("001 AAA\r\n002 BBB\r\n");
    estado_ = QDir::currentPath() + QStringLiteral("/estado");
    // This is set before the window is made, so the log lands inside this test's folder, where
    // LinhasDoRegistro looks for it.
    qputenv("XDG_STATE_HOME", estado_.toUtf8());
    f_ = std::make_unique<JanelaQt>();
    {
      teste::Captura captura;
      QVERIFY(f_->Carrega());
    }
    f_->show();
    QVERIFY(QTest::qWaitForWindowExposed(f_.get()));
  }
  void cleanup() {
    // The window goes first, before the temporary folder it was created in.
    f_.reset();
    pasta_.reset();
  }

  void cargaDaJanelaAcrescentaUmaLinha() {
    Clica("Opt_Com2");
    Clica("Opt_Velo_2");
    Clica("Cmd_Abre");
    // A port chosen after the open is not where the load goes.
    Clica("Opt_Com3");
    Clica("Opt_Total");
    // Twelve read results: the first read answers the command for 001. The next eleven come back
    // silent, so 002 counts as not confirmed. That gives resultado 1 and 0 in "comandos", and
    // nao_confirmados 1.
    fake::Fake().resultados["ECFReadSerial"] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Clica("Cmd_Enviar");

    const auto linhas = LinhasDoRegistro(estado_);
    QCOMPARE(linhas.size(), size_t(1));
    const auto j = nlohmann::json::parse(linhas[0]);
    QVERIFY2(j["origem"] == nlohmann::json("janela"), j["origem"].dump().c_str());
    QVERIFY2(j["tipo"] == nlohmann::json("Total"), j["tipo"].dump().c_str());
    QVERIFY2(j["banco"] == nlohmann::json(""), j["banco"].dump().c_str());
    // Port 2 is the port of the open; Opt_Com3, clicked afterwards, does not reach the log.
    QVERIFY2(j["porta"] == nlohmann::json(2), j["porta"].dump().c_str());
    QVERIFY2(j["velocidade"] == nlohmann::json(19200), j["velocidade"].dump().c_str());
    QVERIFY2(j["enviados"] == nlohmann::json(2), j["enviados"].dump().c_str());
    QVERIFY2(j["nao_confirmados"] == nlohmann::json(1), j["nao_confirmados"].dump().c_str());
    QVERIFY2(j["status"] == nlohmann::json(3), j["status"].dump().c_str());
    QVERIFY2(j["mensagem"] == nlohmann::json("O ECF não confirmou 1 de 2 comandos!!!"),
             j["mensagem"].dump().c_str());
    QVERIFY2(
        j["comandos"] == nlohmann::json(nlohmann::json::parse(
                             R"([{"codigo":"001","resultado":1},{"codigo":"002","resultado":0}])")),
        j["comandos"].dump().c_str());
    QVERIFY(j["inicio"].is_string());

    // A partial load adds a second line; an empty bank text starts no load and adds none.
    Clica("Opt_Parcial");
    auto *combo = teste::Controle<QComboBox>(*f_, "Combo_Banco");
    combo->lineEdit()->clear();
    // An empty bank text is refused before any load, so this click writes no line.
    Clica("Cmd_Enviar");
    teste::Digita(combo->lineEdit(), QStringLiteral("999"));
    Clica("Cmd_Enviar");
    const auto depois = LinhasDoRegistro(estado_);
    // "999" matches no line of the file, yet it still adds a second line, with its own status.
    QCOMPARE(depois.size(), size_t(2));
    const auto p = nlohmann::json::parse(depois[1]);
    QVERIFY2(p["tipo"] == nlohmann::json("Parcial"), p["tipo"].dump().c_str());
    QVERIFY2(p["banco"] == nlohmann::json("999"), p["banco"].dump().c_str());
    QVERIFY2(p["status"] == nlohmann::json(4), p["status"].dump().c_str());
  }

  // A file where the log's folder should be: the load goes on exactly as with a log.
  void registroImpossivelNaoMudaACarga() {
    QDir().mkpath(estado_);
    // A plain file named leiaute-cheque takes the place of the log's folder, so the folder cannot
    // be created.
    QFile bloqueio(estado_ + QStringLiteral("/leiaute-cheque"));
    QVERIFY(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    Clica("Opt_Com1");
    Clica("Opt_Velo_1");
    Clica("Cmd_Abre");
    Clica("Opt_Total");
    teste::Captura captura;
    teste::Clica(teste::Controle<QAbstractButton>(*f_, "Cmd_Enviar"));
    // There is exactly one box, the usual completion message, and both commands are still written.
    QCOMPARE(captura.caixas().size(), 1);
    QCOMPARE(captura.caixas().front().texto, QStringLiteral("Alteração Concluída !!!"));
    QCOMPARE(fake::Fake().De("ECFWriteSerial").size(), size_t(2));
  }
};

QTEST_MAIN(TstRegistro)
#include "tst_registro.moc"
