# The summary of every shop, run once on the control machine at the end of the loads: one line
# per shop (its status, the program's message, the banks not confirmed, the copy kept of the
# file it replaced), then the command that re-runs just the shops that did not end with status
# 0: this play's own command line with `--limit @FILE`, FILE listing those shops; and for each
# shop stopped part-way, the command that sends it just the banks it did not confirm or get.

import json
import os
import shlex
import sys

from ansible.plugins.action import ActionBase

# Options of ansible-playbook that choose hosts; the re-run replaces them with its own limit.
LIMITES = ("-l", "--limit")


def repetir_com(argv, arquivo, extra=()):
    """`argv` without its --limit, with `--limit @arquivo` (or a shop's name) and `extra`."""
    resto, pula = [], False
    for palavra in argv:
        if pula:
            pula = False
        elif palavra in LIMITES:
            pula = True
        elif palavra.startswith("--limit=") or (palavra.startswith("-l") and palavra != "-l"
                                                and not palavra.startswith("--")):
            pass
        else:
            resto.append(palavra)
    return shlex.join([os.path.basename(resto[0])] + resto[1:] + ["--limit", arquivo]
                      + list(extra))


class ActionModule(ActionBase):
    TRANSFERS_FILES = False
    _VALID_ARGS = frozenset(("lojas", "repetir"))

    def run(self, tmp=None, task_vars=None):
        resultado = super().run(tmp, task_vars)
        hostvars = task_vars["hostvars"]
        linhas, falharam, so_falta = [], [], {}
        for loja in self._task.args["lojas"]:
            r = hostvars[loja].get("leiaute_resultado") or {
                "situacao": "inalcançável", "mensagem": "a loja não respondeu"}
            # A message that ends in a full stop gets what follows after it, not after ".;".
            mensagem = r["mensagem"]
            if r.get("faltam") or r.get("copia"):
                mensagem = mensagem.rstrip(".")
            texto = "%s: %s: %s" % (loja, r["situacao"], mensagem)
            if r.get("faltam"):
                texto += "; bancos não confirmados: " + ", ".join(r["faltam"])
            if r.get("nao_enviados"):
                texto += "; bancos não enviados: " + ", ".join(r["nao_enviados"])
            # Stopped part-way (some of it confirmed): what the printer already confirmed need
            # not go again. A shop that got nothing is re-run whole by the list below.
            falta = list(dict.fromkeys(r.get("faltam", []) + r.get("nao_enviados", [])))
            if falta and r["situacao"] != "status 0" and len(falta) < (r.get("total") or 0):
                so_falta[loja] = falta
            if r.get("copia"):
                texto += "; o LEIAUTE.TXT anterior ficou em " + r["copia"]
            linhas.append(texto)
            if r["situacao"] not in ("status 0", "enviaria"):
                falharam.append(loja)
        repetir = self._task.args.get("repetir")
        if falharam and repetir and not self._play_context.check_mode:
            with open(repetir, "w", encoding="utf-8") as f:
                f.write("".join(loja + "\n" for loja in falharam))
            linhas.append("%d loja(s) sem status 0; para repetir só elas: %s"
                          % (len(falharam), repetir_com(sys.argv, "@" + os.path.abspath(repetir))))
            for loja, bancos in so_falta.items():
                linhas.append("%s recebeu só parte; para enviar só o que falta: %s" % (
                    loja, repetir_com(sys.argv, loja, ["-e", json.dumps({"leiaute_bancos": bancos},
                                                        ensure_ascii=False)])))
        elif not falharam and not self._play_context.check_mode:
            # A list left by an earlier play would re-run shops that are now loaded.
            if repetir and os.path.exists(repetir):
                os.unlink(repetir)
            linhas.append("todas as lojas terminaram com status 0")
        resultado.update(changed=False, msg=linhas, _ansible_verbose_always=True)
        return resultado
