// The window carried out with Qt 6 Widgets.
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

#include "janela.h"
#include "window/qt/icone.h"
#include "window/qt/programa.h"

namespace {

// Qt ends the program with abort() and its own English advice when no display can be reached
// (unset, or a server that is gone). While the application is being made, a fatal message can
// only mean that: say it in the operator's words and end with the usage status.
// Qt's own messages meanwhile are kept, and follow ours as details.
QStringList mensagensQt;

void SemSessaoGrafica(QtMsgType tipo, const QMessageLogContext &, const QString &mensagem) {
  mensagensQt << mensagem;
  if (tipo != QtFatalMsg) return;
  static_cast<void>(std::fputs(
      "leiaute-cheque: a janela precisa de uma sessão gráfica (X11 ou Wayland), e nenhuma pôde ser "
      "aberta (veja DISPLAY e WAYLAND_DISPLAY).\n"
      "Sem janela, use a linha de comando: veja leiaute-cheque --help\n",
      stderr));
  for (const QString &m : mensagensQt)
    static_cast<void>(std::fprintf(stderr, "  (Qt: %s)\n", m.trimmed().toLocal8Bit().constData()));
  std::_Exit(2);
}

}  // namespace

int app::ExecutaJanela(int argc, char **argv) {
  const QtMessageHandler anterior = qInstallMessageHandler(SemSessaoGrafica);
  QApplication app(argc, argv);
  qInstallMessageHandler(anterior);
  for (const QString &m : mensagensQt)
    static_cast<void>(std::fprintf(stderr, "%s\n", m.toLocal8Bit().constData()));
  mensagensQt.clear();
  QApplication::setApplicationName(QStringLiteral("leiaute-cheque"));
  QApplication::setDesktopFileName(QStringLiteral("leiaute-cheque"));
  QApplication::setWindowIcon(janela_qt::IconePrograma());
  return janela_qt::Executa();
}
