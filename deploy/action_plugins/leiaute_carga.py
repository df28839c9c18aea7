# The control machine's side of one shop's work, in one task: reads the layout file here, runs
# library/leiaute_carga.py on the shop once, turns its answer into the shop's result
# (leiaute_resultado) and, as the shop finishes, appends its line to the report here (CSV and
# its JSON-lines twin), so that an interrupted play keeps the lines of every shop that finished.
#
# modo: carga (the load, or in --check the probe of the port), verifica (the one-time check of
# each file, run once), historico (coleta.yml: the shop's latest log lines into the report).

import base64
import csv
import datetime
import fcntl
import hashlib
import io
import json
import os

from ansible.errors import AnsibleConnectionFailure, AnsibleError
from ansible.plugins.action import ActionBase

COLUNAS = ["loja", "dispositivo", "tipo", "banco", "status", "mensagem", "enviados", "total",
           "bancos_nao_confirmados", "bancos_nao_enviados", "sha256", "inicio", "fim", "rotulo"]
# Codes named in one line of the summary; the rest are counted.
MOSTRA_CODIGOS = 8


def agora():
    return datetime.datetime.now().astimezone().isoformat(timespec="seconds")


def curta(codigos, limite=MOSTRA_CODIGOS):
    codigos = list(codigos)
    texto = ", ".join(codigos[:limite])
    return texto + (" e mais %d" % (len(codigos) - limite) if len(codigos) > limite else "")


def anexa(relatorio, linhas):
    """Appends `linhas` (dicts of COLUNAS) to the CSV and to its .jsonl twin, each file under a
    lock and with one write, the CSV header first when the file is new."""
    if not linhas:
        return
    base = relatorio[:-4] if relatorio.endswith(".csv") else relatorio
    pasta = os.path.dirname(os.path.abspath(relatorio))
    os.makedirs(pasta, exist_ok=True)
    texto = io.StringIO()
    escritor = csv.DictWriter(texto, COLUNAS, lineterminator="\n")
    for linha in linhas:
        escritor.writerow(linha)
    jsonl = "".join(json.dumps(linha, ensure_ascii=False) + "\n" for linha in linhas)
    for caminho, corpo, cabecalho in ((relatorio, texto.getvalue(), ",".join(COLUNAS) + "\n"),
                                      (base + ".jsonl", jsonl, "")):
        fd = os.open(caminho, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX)
            novo = os.fstat(fd).st_size == 0
            os.write(fd, ((cabecalho if novo else "") + corpo).encode("utf-8"))
        finally:
            os.close(fd)


def faltam(j):
    """The banks the printer did not confirm: answered with 0 or less, or never sent."""
    codigos = [c.get("codigo", "") for c in j.get("comandos", []) if c.get("resultado", 0) <= 0]
    codigos += [c.get("codigo", "") for c in j.get("nao_enviados", [])]
    return list(dict.fromkeys(codigos))


def nao_enviados(j, pedidos):
    """The codes of `pedidos` (each once, in order) that no command of the load was made for:
    the run stopped or ended before them."""
    feitos = {c.get("codigo", "") for c in j.get("comandos", [])}
    feitos |= {c.get("codigo", "") for c in j.get("nao_enviados", [])}
    return [c for c in dict.fromkeys(pedidos) if c not in feitos]


class ActionModule(ActionBase):
    TRANSFERS_FILES = False
    _VALID_ARGS = frozenset(("modo", "arquivo", "arquivos", "programa", "ambiente", "pasta",
                             "tipo", "bancos", "porta", "velocidade", "forca", "rotulo",
                             "relatorio", "verificacao", "ultimas"))

    def _le(self, arquivo):
        caminho = self._find_needle("files", arquivo)
        with open(caminho, "rb") as f:
            conteudo = f.read()
        return caminho, conteudo

    def _modulo(self, task_vars, **args):
        return self._execute_module(module_name="leiaute_carga", module_args=args,
                                    task_vars=task_vars)

    def run(self, tmp=None, task_vars=None):
        resultado = super().run(tmp, task_vars)
        a = self._task.args
        modo = a.get("modo", "carga")
        try:
            if modo == "verifica":
                resultado.update(self._verifica(a, task_vars))
            elif modo == "historico":
                resultado.update(self._historico(a, task_vars))
            else:
                resultado.update(self._carga(a, task_vars))
        except AnsibleConnectionFailure:
            raise
        except (AnsibleError, OSError) as erro:
            resultado.update(failed=True, msg=str(erro))
        return resultado

    def _verifica(self, a, task_vars):
        """Each distinct file checked once, by the program, on this host."""
        programa = a["programa"]
        verificacoes = {}
        for arquivo in dict.fromkeys(a["arquivos"]):
            try:
                _, conteudo = self._le(arquivo)
            except (AnsibleError, OSError) as erro:
                verificacoes[arquivo] = {"status": 1, "mensagem": "não foi possível ler %s: %s"
                                         % (arquivo, erro), "achados": []}
                continue
            r = self._modulo(task_vars, modo="verifica", programa=programa,
                             ambiente=a.get("ambiente") or {},
                             conteudo=base64.b64encode(conteudo).decode())
            if r.get("failed"):
                raise AnsibleError(r.get("msg", "a verificação falhou"))
            if not r.get("programa"):
                r["stderr"] = "%s não foi encontrado" % programa
            j = r.get("json") or {"status": r.get("rc", -1),
                                  "mensagem": r.get("stderr") or r.get("stdout", "").strip()
                                  or "o programa terminou sem mensagem"}
            j["sha256"] = hashlib.sha256(conteudo).hexdigest()
            verificacoes[arquivo] = j
        return {"changed": False, "verificacoes": verificacoes}

    def _historico(self, a, task_vars):
        r = self._modulo(task_vars, modo="historico", programa=a["programa"],
                         ambiente=a.get("ambiente") or {}, ultimas=int(a.get("ultimas", 1)))
        loja = task_vars["inventory_hostname"]
        if r.get("failed"):
            raise AnsibleError(r.get("msg", "o histórico não pôde ser lido"))
        if not r.get("programa"):
            linhas = [self._linha(loja, {}, "sem programa", "%s não está instalado nesta loja"
                                  % a["programa"], "", "", "", "", "")]
        elif r.get("rc") != 0:
            linhas = [self._linha(loja, {}, "histórico %s" % r.get("rc"), r.get("stderr", ""),
                                  "", "", "", "", "")]
        else:
            linhas = []
            for j in r.get("linhas", []):
                if "status" not in j:
                    continue
                linhas.append(self._linha(loja, j, j.get("status"), j.get("mensagem", ""),
                                          j.get("sha256", ""), j.get("inicio", ""),
                                          j.get("fim", ""), j.get("rotulo", ""), ""))
        anexa(a["relatorio"], linhas)
        return {"changed": False, "linhas": linhas}

    def _linha(self, loja, j, status, mensagem, sha256, inicio, fim, rotulo, total,
               sem_envio=()):
        tipo = j.get("tipo", "")
        return {
            "loja": loja,
            "dispositivo": j.get("dispositivo", ""),
            "tipo": tipo.lower(),
            "banco": j.get("banco", ""),
            "status": status,
            "mensagem": mensagem,
            "enviados": j.get("enviados", ""),
            "total": total if total != "" else j.get("total", j.get("previstos", "")),
            "bancos_nao_confirmados": " ".join(faltam(j)) if j else "",
            "bancos_nao_enviados": " ".join(sem_envio),
            "sha256": sha256,
            "inicio": inicio,
            "fim": fim,
            "rotulo": rotulo,
        }

    def _carga(self, a, task_vars):
        loja = task_vars["inventory_hostname"]
        verificacao = a.get("verificacao") or {}
        tipo = a.get("tipo", "total")
        bancos = [str(b) for b in a.get("bancos") or []]
        porta, velocidade = int(a["porta"]), int(a["velocidade"])
        ambiente = a.get("ambiente") or {}
        sonda = self._play_context.check_mode
        inicio = agora()
        arquivo, conteudo = self._le(a["arquivo"])
        comum = {"programa": a["programa"], "ambiente": ambiente, "porta": porta,
                 "velocidade": velocidade}
        try:
            if sonda:
                r = self._modulo(task_vars, modo="sonda", **comum)
            else:
                r = self._modulo(task_vars, modo="carga",
                                 conteudo=base64.b64encode(conteudo).decode(), pasta=a["pasta"],
                                 tipo=tipo, bancos=bancos, forca=bool(a.get("forca")),
                                 rotulo=a.get("rotulo", ""), **comum)
        except AnsibleConnectionFailure as erro:
            # Unreachable: still a line in the report, then Ansible counts the shop as such.
            if a.get("relatorio"):
                anexa(a["relatorio"], [self._linha(loja, {"tipo": tipo, "banco": ",".join(bancos)},
                                                   "inalcançável", str(erro), "", inicio, agora(),
                                                   a.get("rotulo", ""), "")])
            raise
        fim = agora()
        j = r.get("json") or {}
        codigos = verificacao.get("codigos")
        if tipo == "total":
            total = len(codigos) if codigos is not None else verificacao.get("linhas", "")
        else:
            total = len(bancos)
        dispositivo = j.get("dispositivo") or ambiente.get("QUORVEL_COM%d" % porta, "")
        res = {"porta": porta, "velocidade": velocidade, "tipo": tipo, "banco": ",".join(bancos),
               "copia": r.get("copia", ""), "total": total, "dispositivo": dispositivo}
        if r.get("failed"):
            # Python missing on the shop, a module that could not run: the shop fails alone.
            res.update(situacao="falhou", status="falhou",
                       mensagem=r.get("msg") or r.get("module_stderr") or "o módulo falhou")
        elif not r.get("programa"):
            res.update(situacao="sem programa", status="sem programa",
                       mensagem="%s não está instalado nesta loja" % a["programa"])
        elif sonda and r.get("rc") == 0:
            if tipo == "total" and codigos is None:
                envia = "carga total para a Com %d a %d bit/s" % (porta, velocidade)
            elif tipo == "total":
                envia = "carga total de %d leiaute(s) (%s) para a Com %d a %d bit/s" % (
                    len(codigos), curta(codigos), porta, velocidade)
            else:
                envia = "carga parcial de %d leiaute(s) (%s) para a Com %d a %d bit/s" % (
                    len(bancos), curta(bancos), porta, velocidade)
            res.update(situacao="enviaria", status="sonda 0",
                       mensagem=envia + (", com --forca" if a.get("forca") else "")
                       + "; porta aberta e fechada")
        else:
            # A program that printed no JSON (a usage error, an older version) is reported by
            # its status and its text.
            texto = j.get("mensagem") or r.get("stderr") or r.get("stdout", "").strip() \
                or "o programa terminou sem mensagem"
            rc = r.get("rc", -1)
            res.update(j)
            # What the printer did not get, by code: a partial load's banks (by the three
            # characters a line's code is matched on), a total load's every code of the file.
            pedidos = [b[:3] for b in bancos] if tipo == "parcial" else (codigos or [])
            res.update(situacao=("sonda %s" if sonda else "status %s") % rc,
                       status=("sonda %s" % rc) if sonda else rc, mensagem=texto,
                       faltam=faltam(j),
                       nao_enviados=nao_enviados(j, pedidos) if j and rc != 0 else [])
            res["copia"] = r.get("copia", "")
            res["total"] = total
            res["dispositivo"] = dispositivo
            res["tipo"] = tipo
        res.pop("comandos", None)  # the report names the banks; the list stays in the shop's log
        if a.get("relatorio"):
            linha = self._linha(loja, dict(j, tipo=tipo, banco=",".join(bancos),
                                           dispositivo=dispositivo),
                                res["status"], res["mensagem"],
                                "" if sonda else hashlib.sha256(conteudo).hexdigest(),
                                inicio, fim, a.get("rotulo", ""), total,
                                res.get("nao_enviados", []))
            anexa(a["relatorio"], [linha])
        return {"changed": bool(r.get("changed")) or j.get("enviados", 0) > 0,
                "ansible_facts": {"leiaute_resultado": res}}
