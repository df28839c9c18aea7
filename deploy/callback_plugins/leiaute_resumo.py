# The summary of a carga.yml run, once, at its very end: one line per shop of the run (also the
# shops unreachable wherever they were in their batch, and those never tried because the play
# stopped at a failure limit), the counts by outcome, and the commands that re-run what did not
# end well. It also rewrites the latest-per-shop views of the report. After Ctrl+C it says the
# same with the shops that were loading as "interrompida" and those not started as "não
# tentada", and the command that completes it from the shops' own logs (coleta.yml).
#
# Loaded by Ansible from beside the playbook, with no configuration; it does nothing in a play
# that is not carga.yml's (it waits for the result of the task that prepares a run).

import atexit
import os
import sys

from ansible.plugins.callback import CallbackBase

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "action_plugins"))
import leiaute_relatorio as rel  # noqa: E402  pylint: disable=wrong-import-position


class CallbackModule(CallbackBase):
    CALLBACK_VERSION = 2.0
    CALLBACK_TYPE = "aggregate"
    CALLBACK_NAME = "leiaute_resumo"

    def __init__(self):
        super().__init__()
        self.execucao = None  # the run's file, once the play prepared it
        self.recupera = ""
        self.iniciadas = set()
        self.feito = False
        atexit.register(self._interrompida)

    def _da_carga(self, task):
        return task.action in ("leiaute_carga",) and task.args.get("modo", "carga") == "carga"

    def v2_runner_on_start(self, host, task):
        if self._da_carga(task):
            self.iniciadas.add(host.get_name())

    def v2_runner_on_ok(self, result):
        if result._task.action == "leiaute_carga" and result._task.args.get("modo") == "prepara":
            self.execucao = result._result.get("execucao")
            self.recupera = result._result.get("recupera", "")

    def _mostra(self, titulo, linhas):
        self._display.banner(titulo)
        for linha in linhas:
            self._display.display(linha)

    def _resume(self, interrompida):
        execucao = rel.le_execucao(self.execucao)
        base = execucao["base"]
        linhas = rel.le_jsonl(rel.arquivos(base)["jsonl"])
        saida, _, _, interrompida = rel.resumo(execucao, linhas, self.iniciadas, interrompida)
        if not execucao.get("ensaio"):
            rel.ultimas(base)
            saida.append("relatório: %s (a última linha de cada loja: %s; para planilha: %s)" % (
                base + ".csv", base + ".ultimas.csv", base + ".planilha.csv"))
        else:
            saida.append("relatório do ensaio: %s" % (base + ".csv"))
        if interrompida:
            saida.append("execução interrompida; o que as lojas que carregavam registraram, o "
                         "resumo e a lista completos: " + self.recupera)
        titulo = "RESUMO DA EXECUÇÃO %s%s" % (execucao["rotulo"],
                                              " (INTERROMPIDA)" if interrompida else "")
        self._mostra(titulo, saida)

    def v2_playbook_on_stats(self, stats):
        if self.execucao is None or self.feito:
            return
        self.feito = True
        try:
            self._resume(False)
        except (OSError, ValueError) as erro:
            self._display.error("o resumo da execução não pôde ser feito: %s" % erro)

    def _interrompida(self):
        # Python's exit after ansible-playbook's "User interrupted execution": the stats never
        # came.
        if self.execucao is None or self.feito:
            return
        self.feito = True
        try:
            self._resume(True)
        except Exception as erro:  # pylint: disable=broad-except
            sys.stderr.write("o resumo da execução não pôde ser feito: %s\n" % erro)
