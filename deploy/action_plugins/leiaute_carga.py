# The control machine's side of one shop's work, in one task: reads the layout file here, runs
# library/leiaute_carga.py on the shop once, turns its answer into the shop's line and, as the
# shop finishes, appends it to the report here (leiaute_relatorio.py beside this file), so that
# an interrupted play keeps the lines of every shop that finished.
#
# modo: carga (the load, or in --check the probe of the port and what the shop would get),
# verifica (the one-time check of each file), prepara (once, before any shop: the report can
# be written, the run's own files), historico and recupera (coleta.yml).

import base64
import datetime
import hashlib
import json
import os
import sys

from ansible.errors import AnsibleConnectionFailure, AnsibleError
from ansible.plugins.action import ActionBase

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import leiaute_relatorio as rel  # noqa: E402  pylint: disable=wrong-import-position


def agora():
    return datetime.datetime.now().astimezone().isoformat(timespec="seconds")


def faltam(j):
    """The banks the printer did not confirm: answered with 0 or less, or never sent."""
    codigos = [rel.texto(c.get("codigo")) for c in rel.lista_de(j.get("comandos"))
               if isinstance(c, dict) and not (rel.inteiro(c.get("resultado")) or 0) > 0]
    codigos += [rel.texto(c.get("codigo")) for c in rel.lista_de(j.get("nao_enviados"))
                if isinstance(c, dict)]
    return list(dict.fromkeys(codigos))


def confirmados(j):
    return sum(1 for c in rel.lista_de(j.get("comandos"))
               if isinstance(c, dict) and (rel.inteiro(c.get("resultado")) or 0) > 0)


def nao_enviados(j, pedidos):
    """The codes of `pedidos` (each once, in order) that no command of the load was made for:
    the run stopped or ended before them."""
    feitos = {rel.texto(c.get("codigo")) for c in rel.lista_de(j.get("comandos"))
              if isinstance(c, dict)}
    feitos |= {rel.texto(c.get("codigo")) for c in rel.lista_de(j.get("nao_enviados"))
               if isinstance(c, dict)}
    return [c for c in dict.fromkeys(pedidos) if c not in feitos]


def linhas_do_arquivo(conteudo, codigos):
    """{code: line} of a file whose lines the program counted as `codigos` (one per line, in
    order), or None when the two do not pair up."""
    pedacos = conteudo.split(b"\n")
    if pedacos and pedacos[-1] == b"":
        pedacos.pop()
    pedacos = [p[:-1] if p.endswith(b"\r") else p for p in pedacos]
    if codigos is None or len(pedacos) != len(codigos):
        return None
    linhas = {}
    for codigo, linha in zip(codigos, pedacos):
        linhas.setdefault(codigo, linha)
    return linhas


def bancos_que_mudam(novo, atual, pedidos=None):
    """The codes whose line the load would change (new or different), and those only the shop's
    file has; None when either file cannot be paired with its codes."""
    if novo is None or atual is None:
        return None
    muda = [c for c in novo if (pedidos is None or c in pedidos) and atual.get(c) != novo[c]]
    return muda, [c for c in atual if c not in novo] if pedidos is None else []


def ultima_carga(historico):
    """The shop's last load as its history tells it, in words: "carga total de 3f2a… (status
    0) em 2026-12-01T10:00:00-03:00 por suporte"."""
    h = historico
    sha = rel.texto(h.get("sha256"))
    quem = rel.texto(h.get("usuario"))
    return "carga %s de %s (status %s) em %s%s" % (
        rel.texto(h.get("tipo")).lower() or "?", sha[:12] + "…" if sha else "arquivo sem SHA-256",
        rel.texto(h.get("status")), rel.texto(h.get("fim")) or rel.texto(h.get("inicio")),
        " por " + quem if quem else "")


def mesma_carga(historico, sha256):
    """True when the shop's last load was a total load of this very file that ended with 0."""
    h = historico or {}
    return (rel.texto(h.get("tipo")).lower() == "total" and rel.inteiro(h.get("status")) == 0
            and h.get("sha256") == sha256)


class ActionModule(ActionBase):
    TRANSFERS_FILES = False
    _VALID_ARGS = frozenset(("modo", "arquivo", "arquivos", "programa", "ambiente", "pasta",
                             "tipo", "bancos", "porta", "velocidade", "forca", "rotulo",
                             "relatorio", "verificacao", "ultimas", "pular_iguais", "espera",
                             "lojas", "max_falhas", "sha256", "deb", "relatorio_carga",
                             "coleta", "execucao", "ensaio", "continua", "lote"))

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
            elif modo == "prepara":
                resultado.update(self._prepara(a, task_vars))
            elif modo == "historico":
                resultado.update(self._historico(a, task_vars))
            elif modo == "limite":
                resultado.update(self._limite(a))
            elif modo == "recupera":
                resultado.update(self._recupera(a, task_vars))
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
                # This host lacks the program: the play looks for another one.
                return {"changed": False, "sem_programa": True, "verificacoes": {}}
            j = r.get("json") or {"status": r.get("rc", -1),
                                  "mensagem": r.get("stderr") or r.get("stdout", "").strip()
                                  or "o programa terminou sem mensagem"}
            j["sha256"] = hashlib.sha256(conteudo).hexdigest()
            verificacoes[arquivo] = j
        return {"changed": False, "sem_programa": False, "verificacoes": verificacoes}

    def _prepara(self, a, task_vars):
        """Before any shop: the report can be written (or the play stops), the file is the one
        a re-run was pinned to, and the run's own file and re-run list are written."""
        rotulo = a["rotulo"]
        if not rel.ROTULO.fullmatch(rotulo):
            raise AnsibleError("leiaute_rotulo \"%s\" não serve: use até 64 letras, algarismos, "
                               "\".\", \"_\" ou \"-\", começando por letra ou algarismo; "
                               "nenhuma loja foi tocada" % rotulo)
        ensaio = str(a.get("ensaio", False)).lower() in ("true", "1", "yes")
        base = rel.base_de(a["relatorio"], ensaio)
        try:
            rel.confere_gravavel(base)
        except OSError as erro:
            raise AnsibleError(
                "o relatório não pode ser escrito em %s (%s): defina leiaute_relatorio com um "
                "caminho em que você pode escrever, por exemplo -e leiaute_relatorio=%s; "
                "nenhuma loja foi tocada" % (os.path.dirname(base), erro.strerror or erro,
                                             os.path.expanduser("~/relatorio-leiaute.csv")))
        hostvars = task_vars["hostvars"]
        lojas = list(a["lojas"])
        verificacoes = a.get("verificacao") or {}
        por_loja, arquivos_usados = {}, set()
        for loja in lojas:
            v = hostvars[loja]
            arquivo = v.get("leiaute_arquivo")
            arquivos_usados.add(arquivo)
            bancos_da_loja = (a.get("bancos") or {}).get(loja) or []
            codigos = (verificacoes.get(arquivo) or {}).get("codigos") or []
            por_loja[loja] = {"arquivo": arquivo,
                              "sha256": (verificacoes.get(arquivo) or {}).get("sha256", ""),
                              # what the printer is to get, by code, as the report counts it
                              "pedidos": [b[:3] for b in bancos_da_loja] or list(codigos)}
        pinado = a.get("sha256") or ""
        if pinado:
            outros = sorted({d["arquivo"] for d in por_loja.values() if d["sha256"] != pinado})
            if outros:
                raise AnsibleError(
                    "%s não é mais o arquivo desta repetição (SHA-256 %s…, esperado %s…): ele "
                    "mudou desde a execução que a pediu; nenhuma loja foi tocada"
                    % (", ".join(outros), por_loja[lojas[0]]["sha256"][:12], pinado[:12]))
        # The same file (and its fingerprint), type and banks again, whatever the inventory or
        # the folder say by then; given here, so taken out of the original line.
        fora, pinos = list(rel.FORA_DA_REPETICAO), []
        if len(arquivos_usados) == 1:
            unico = next(iter(arquivos_usados))
            fora.append("leiaute_arquivo")
            pinos += ["-e", "leiaute_arquivo=" + os.path.abspath(self._find_needle("files", unico)),
                      "-e", "leiaute_sha256=" + por_loja[lojas[0]]["sha256"]]
        tipos = {json.dumps(a["bancos"].get(l, [])) for l in lojas} if a.get("bancos") else set()
        if len(tipos) == 1:
            bancos = json.loads(next(iter(tipos)))
            fora += ["leiaute_tipo", "leiaute_banco", "leiaute_bancos"]
            pinos += ["-e", json.dumps({"leiaute_tipo": "parcial" if bancos else "total",
                                        "leiaute_bancos": bancos}, ensure_ascii=False)]
        # A re-run goes on with the run it repeats: a shop it loads leaves that run's list (and
        # the lists of the runs that one repeated) too.
        continua = []
        if a.get("continua"):
            anterior = rel.arquivos(rel.base_de(a["relatorio"]), a["continua"])
            if not rel.ROTULO.fullmatch(a["continua"]) or not os.path.isfile(anterior["execucao"]):
                raise AnsibleError("leiaute_continua=%s não é uma execução deste relatório (%s); "
                                   "nenhuma loja foi tocada" % (a["continua"], base + ".csv"))
            continua = [{"execucao": anterior["execucao"], "repetir": anterior["repetir"]}]
            continua += rel.le_execucao(anterior["execucao"]).get("continua", [])
        pinos += ["-e", "leiaute_continua=" + rotulo]
        comando = rel.comando_base(sys.argv, fora) + pinos
        f = rel.arquivos(base, rotulo)
        execucao = {"rotulo": rotulo, "ensaio": ensaio, "lojas": lojas, "por_loja": por_loja,
                    "comando": comando, "base": base, "repetir": f["repetir"],
                    "max_falhas": a.get("max_falhas"), "inicio": agora(), "continua": continua}
        if os.path.lexists(f["execucao"]) and not a.get("coleta"):
            raise AnsibleError("a execução %s já existe (%s): dê outro leiaute_rotulo; nenhuma "
                               "loja foi tocada" % (rotulo, f["execucao"]))
        rel.grava_inteiro(f["execucao"], json.dumps(execucao, ensure_ascii=False, indent=1))
        if not ensaio:
            # Every shop is on the list until it ends well: an interrupted run leaves it right.
            rel.grava_lista(f["repetir"], lojas)
        recupera = "ansible-playbook -i %s %s -e leiaute_rotulo=%s -e leiaute_relatorio_carga=%s" % (
            " -i ".join(self._inventarios()), os.path.join(
                os.path.dirname(os.path.abspath(self._task.get_path().split(":")[0])),
                "coleta.yml"), rotulo, base + ".csv")
        return {"changed": False, "execucao": f["execucao"], "recupera": recupera,
                "msg": "execução %s, %d loja(s); se for interrompida, o resumo e a lista: %s"
                       % (rotulo, len(lojas), recupera)}

    @staticmethod
    def _limite(a):
        """Whether an earlier batch of this run had more than max_falhas percent of its shops
        not end well: batches are Ansible's, consecutive slices of the run's shops."""
        limite = float(a["max_falhas"])
        execucao = rel.le_execucao(a["execucao"])
        lojas, ativas = execucao["lojas"], list(a["lojas"])
        if limite >= 100 or not ativas or ativas[0] not in lojas:
            return {"changed": False, "parar": False}
        lote = str(a["lote"]).strip()
        tamanho = max(1, int(len(lojas) * float(lote[:-1]) / 100)) if lote.endswith("%") \
            else max(1, int(lote))
        agora_em = lojas.index(ativas[0]) // tamanho * tamanho
        ultima = {}
        for linha in rel.le_jsonl(rel.arquivos(execucao["base"])["jsonl"]):
            if linha.get("rotulo") == execucao["rotulo"]:
                ultima[linha.get("loja")] = linha.get("situacao")
        for inicio in range(0, agora_em, tamanho):
            lote_ = lojas[inicio:inicio + tamanho]
            mal = [l for l in lote_ if ultima.get(l) not in rel.BEM]
            if 100.0 * len(mal) / len(lote_) > limite:
                return {"changed": False, "parar": True, "msg": (
                    "a carga para aqui: %d de %d loja(s) de um lote não terminaram com status 0, "
                    "mais que leiaute_max_falhas=%s%%" % (len(mal), len(lote_), a["max_falhas"]))}
        return {"changed": False, "parar": False}

    @staticmethod
    def _inventarios():
        argv, lista = sys.argv, []
        for i, p in enumerate(argv):
            if p in ("-i", "--inventory", "--inventory-file") and i + 1 < len(argv):
                lista.append(argv[i + 1])
            elif p.startswith("--inventory="):
                lista.append(p.split("=", 1)[1])
            elif p.startswith("-i") and len(p) > 2:
                lista.append(p[2:])
        return lista or ["INVENTÁRIO"]

    def _linha(self, loja, **campos):
        linha = {c: None for c in rel.COLUNAS}
        linha.update(loja=loja, situacao="falhou", mensagem="", arquivo="", sha256="", tipo="",
                     banco=[], dispositivo="", enviados=0, total=0, bancos_nao_confirmados=[],
                     bancos_nao_enviados=[], arquivo_da_loja="", copia="", inicio="", fim="",
                     rotulo="")
        linha.update(campos)
        return linha

    def _carga(self, a, task_vars):
        loja = task_vars["inventory_hostname"]
        verificacao = a.get("verificacao") or {}
        tipo = a.get("tipo", "total")
        bancos = [str(b) for b in a.get("bancos") or []]
        porta, velocidade = int(a["porta"]), int(a["velocidade"])
        ambiente = a.get("ambiente") or {}
        ensaio = bool(self._play_context.check_mode)
        execucao = a["execucao"]
        base = rel.base_de(a["relatorio"], ensaio)
        inicio = agora()
        arquivo, conteudo = self._le(a["arquivo"])
        sha256 = hashlib.sha256(conteudo).hexdigest()
        codigos = verificacao.get("codigos")
        total = (len(codigos) if codigos is not None else rel.inteiro(verificacao.get("linhas")) or 0) \
            if tipo == "total" else len(bancos)
        espera = int(a.get("espera") or 0)
        comum = {"programa": a["programa"], "ambiente": ambiente, "porta": porta,
                 "velocidade": velocidade, "pasta": a["pasta"]}
        linha = self._linha(loja, arquivo=a["arquivo"], sha256=sha256, tipo=tipo, banco=bancos,
                            total=total, inicio=inicio, rotulo=a.get("rotulo", ""),
                            dispositivo=ambiente.get("QUORVEL_COM%d" % porta, ""))
        try:
            if ensaio:
                r = self._modulo(task_vars, modo="sonda", **comum)
            else:
                r = self._modulo(task_vars, modo="carga",
                                 conteudo=base64.b64encode(conteudo).decode(), tipo=tipo,
                                 bancos=bancos, forca=bool(a.get("forca")),
                                 rotulo=a.get("rotulo", ""), espera=espera,
                                 pular_sha256=sha256 if a.get("pular_iguais") else "", **comum)
        except AnsibleConnectionFailure as erro:
            # Unreachable: a line in the report, then Ansible counts the shop as such.
            linha.update(situacao="inalcançável", mensagem=str(erro).strip(), fim=agora())
            rel.anexa(base, [linha])
            raise
        linha["fim"] = agora()
        j = r.get("json") or {}
        if j.get("dispositivo"):
            linha["dispositivo"] = rel.texto(j["dispositivo"])
        rc = rel.inteiro(r.get("rc"))
        if r.get("failed"):
            # Python missing on the shop, a module that could not run: the shop fails alone.
            linha.update(situacao="falhou", mensagem=rel.texto(
                r.get("msg") or r.get("module_stderr") or "o módulo falhou").strip())
        elif not r.get("programa"):
            deb = a.get("deb") or ""
            linha.update(situacao="sem programa", mensagem=(
                "%s não está instalado nesta loja; instale o pacote leiaute-cheque, ou dê "
                "-e leiaute_deb=%s para que a carga o instale antes (com -b)"
                % (a["programa"], deb or "leiaute-cheque_VERSÃO_amd64.deb")))
        elif r.get("igual"):
            h = r["igual"]
            linha.update(situacao="já carregada", arquivo_da_loja="já era este",
                         mensagem="nada enviado: a última carga da loja já foi este arquivo, "
                                  + ultima_carga(h) + " (leiaute_pular_iguais)")
        elif ensaio:
            self._ensaio(linha, r, j, rc, a, tipo, bancos, codigos, conteudo, porta, velocidade)
        else:
            texto = rel.texto(j.get("mensagem")) or r.get("stderr") or \
                r.get("stdout", "").strip() or "o programa terminou sem mensagem"
            pedidos = [b[:3] for b in bancos] if tipo == "parcial" else (codigos or [])
            situacao = rel.situacao_da_carga(rc, texto, j)
            if situacao == "não confirmada" and rel.recusou_tudo(j):
                texto = texto.rstrip(".") + "; o ECF recusou todos os comandos que respondeu: " \
                    "a ligação funciona, mas ele não aceita a programação dos leiautes agora " \
                    "(veja no ECF se há intervenção técnica pendente, papel ou tampa aberta, " \
                    "ou se o modelo aceita o comando)"
            linha.update(situacao=situacao, status=rc, mensagem=texto,
                         enviados=rel.inteiro(j.get("enviados")) or 0,
                         bancos_nao_confirmados=faltam(j) if j else [],
                         bancos_nao_enviados=nao_enviados(j, pedidos) if j and rc != 0 else [],
                         arquivo_da_loja=r.get("arquivo_da_loja", ""),
                         copia=r.get("copia", ""))
        rel.anexa(base, [linha])
        bem = linha["situacao"] in rel.BEM
        if bem and not ensaio:
            f = rel.arquivos(rel.base_de(a["relatorio"]), a.get("rotulo", ""))
            rel.tira_da_lista(execucao, f["repetir"], loja)
            for anterior in rel.le_execucao(execucao).get("continua", []):
                rel.tira_da_lista(anterior["execucao"], anterior["repetir"], loja)
        resultado = {"changed": bool(r.get("changed")) or (linha["enviados"] or 0) > 0}
        if not bem:
            resultado.update(failed=True, msg=rel.linha_da_loja(loja, linha))
        return resultado

    def _ensaio(self, linha, r, j, rc, a, tipo, bancos, codigos, conteudo, porta, velocidade):
        """--check: what the shop would get, what it holds now, which banks would change."""
        if rc != 0:
            texto = rel.texto(j.get("mensagem")) or r.get("stderr") or "a sonda falhou"
            linha.update(situacao=rel.situacao_da_carga(rc, texto, j), status=rc,
                         mensagem="sonda: " + texto)
            return
        if tipo == "total":
            envia = "carga total de %d leiaute(s) (%s)" % (len(codigos), rel.curta(codigos)) \
                if codigos is not None else "carga total"
        else:
            envia = "carga parcial de %d leiaute(s) (%s)" % (len(bancos), rel.curta(bancos))
        partes = ["%s para a Com %d a %d bit/s%s; porta aberta e fechada" % (
            envia, porta, velocidade, ", com --forca" if a.get("forca") else "")]
        h = r.get("historico")
        partes.append("a loja tem: " + (ultima_carga(h) if h else "nenhuma carga registrada"))
        atual = None
        if r.get("atual") is not None:
            atual = linhas_do_arquivo(base64.b64decode(r["atual"]), r.get("atuais"))
        novo = linhas_do_arquivo(conteudo, codigos)
        pedidos = [b[:3] for b in bancos] if tipo == "parcial" else None
        if r.get("atual") is None:
            partes.append("bancos que mudariam: todos (a loja não tem LEIAUTE.TXT)")
        else:
            muda = bancos_que_mudam(novo, atual, pedidos)
            if muda is None:
                partes.append("bancos que mudariam: não comparável (um dos arquivos não é lido "
                              "linha a linha como a carga o lê)")
            else:
                partes.append("bancos que mudariam: " + (rel.curta(muda[0]) or "nenhum")
                              + ("; só no arquivo da loja: " + rel.curta(muda[1]) if muda[1] else ""))
        igual = tipo == "total" and mesma_carga(h, hashlib.sha256(conteudo).hexdigest())
        partes.append("carga desnecessária: a última carga da loja foi este arquivo" if igual
                      else "carga necessária")
        linha.update(situacao="carga desnecessária" if igual else "enviaria", status=0,
                     mensagem="; ".join(partes))

    # --- coleta.yml ---------------------------------------------------------------------------

    def _historico(self, a, task_vars):
        """The shop's latest log lines into coleta.yml's report, with who loaded and from which
        log; a line of unexpected types is kept, its odd fields named, never a crash."""
        loja = task_vars["inventory_hostname"]
        base = rel.base_de(a["relatorio"])
        try:
            r = self._modulo(task_vars, modo="historico", programa=a["programa"],
                             ambiente=a.get("ambiente") or {}, ultimas=int(a.get("ultimas", 1)))
        except AnsibleConnectionFailure as erro:
            rel.anexa(base, [dict(self._linha(loja, situacao="inalcançável", mensagem=str(
                erro).strip(), fim=agora()), usuario="", uid=None, fonte="")], rel.COLUNAS_COLETA)
            raise
        if r.get("failed"):
            raise AnsibleError(r.get("msg", "o histórico não pôde ser lido"))
        rotulo = a.get("rotulo") or ""
        if not r.get("programa"):
            linhas = [dict(self._linha(loja, situacao="sem programa", mensagem=(
                "%s não está instalado nesta loja" % a["programa"])), usuario="", uid=None,
                fonte="")]
        elif r.get("rc") != 0:
            linhas = [dict(self._linha(loja, situacao="falhou", status=rel.inteiro(r.get("rc")),
                                       mensagem="o histórico não pôde ser lido: "
                                       + rel.texto(r.get("stderr"))), usuario="", uid=None,
                           fonte="")]
        else:
            linhas = [self._do_historico(loja, j) for j in r.get("linhas", [])
                      if isinstance(j, dict)]
            linhas += [dict(self._linha(loja, situacao="falhou", mensagem=(
                "%d linha(s) do histórico que não são um objeto JSON foram ignoradas" % n)),
                usuario="", uid=None, fonte="") for n in [r.get("ignoradas", 0)] if n]
        rel.anexa(base, linhas, rel.COLUNAS_COLETA)
        rel.ultimas(base, rel.COLUNAS_COLETA)
        da_execucao = [l for l in linhas if rotulo and l.get("rotulo") == rotulo]
        return {"changed": False, "linhas": linhas, "da_execucao": da_execucao}

    def _do_historico(self, loja, j):
        """One history line as a report line; every field read whatever its type."""
        estranhos = []

        def campo(chave, tipo):
            v = j.get(chave)
            if v is None:
                return "" if tipo is str else [] if tipo is list else None
            if tipo is int:
                if rel.inteiro(v) is None:
                    estranhos.append(chave)
                return rel.inteiro(v)
            if tipo is list:
                if not isinstance(v, list):
                    estranhos.append(chave)
                    return []
                return v
            if not isinstance(v, str):
                estranhos.append(chave)
            return rel.texto(v)

        status = campo("status", int)
        mensagem = campo("mensagem", str)
        comandos = campo("comandos", list)
        naoenv = campo("nao_enviados", list)
        if any(not isinstance(c, dict) for c in comandos + naoenv):
            estranhos.append("comandos")
        tipo = campo("tipo", str).lower()
        usuario = j.get("usuario")
        if usuario is not None and not isinstance(usuario, (str, int)):
            estranhos.append("usuario")
        uid = campo("uid", int)
        fonte = campo("fonte", str)
        situacao = rel.situacao_da_carga(status, mensagem, j) if status is not None else "falhou"
        if estranhos:
            mensagem += " [linha do histórico com campo(s) de tipo inesperado: %s]" % ", ".join(
                dict.fromkeys(estranhos))
        bancos = campo("banco", str)
        return dict(self._linha(
            loja, situacao=situacao, status=status, mensagem=mensagem,
            arquivo=campo("pasta", str), sha256=campo("sha256", str), tipo=tipo,
            banco=[b for b in bancos.replace(",", " ").split() if b],
            dispositivo=campo("dispositivo", str), enviados=campo("enviados", int) or 0,
            total=campo("previstos", int) or 0,
            bancos_nao_confirmados=faltam({"comandos": comandos, "nao_enviados": naoenv}),
            inicio=campo("inicio", str), fim=campo("fim", str), rotulo=campo("rotulo", str)),
            usuario=rel.texto(usuario) if isinstance(usuario, (str, int)) else "",
            uid=uid, fonte=fonte,
            # the codes the load made a command for, for a run's summary (not a column)
            _feitos=[rel.texto(c.get("codigo")) for c in comandos + naoenv if isinstance(c, dict)])

    def _recupera(self, a, task_vars):
        """coleta.yml with leiaute_rotulo: the summary and the re-run list of that run, from the
        load report and each shop's own log (the line of a shop the report missed, because the
        play was stopped while it loaded, is added to the report from the shop's log)."""
        rotulo = a["rotulo"]
        if not rel.ROTULO.fullmatch(rotulo):
            raise AnsibleError("leiaute_rotulo \"%s\" não é o de uma execução" % rotulo)
        base = rel.base_de(a["relatorio_carga"])
        f = rel.arquivos(base, rotulo)
        try:
            execucao = rel.le_execucao(f["execucao"])
        except (OSError, ValueError) as erro:
            raise AnsibleError("a execução %s não tem o arquivo %s (%s): confira leiaute_rotulo "
                               "e leiaute_relatorio_carga" % (rotulo, f["execucao"], erro))
        linhas = [l for l in rel.le_jsonl(f["jsonl"]) if l.get("rotulo") == rotulo]
        tem = {l.get("loja") for l in linhas}
        novas = []
        hostvars = task_vars["hostvars"]
        for loja in execucao["lojas"]:
            if loja in tem or loja not in hostvars:
                continue
            coletadas = (hostvars[loja].get("coleta_leiaute") or {}).get("da_execucao") or []
            if coletadas:
                l = {k: v for k, v in coletadas[-1].items() if k in rel.COLUNAS}
                l["mensagem"] = rel.texto(l.get("mensagem")) + " (do registro da loja)"
                l["sha256"] = l.get("sha256") or execucao["por_loja"][loja]["sha256"]
                l["arquivo"] = execucao["por_loja"][loja]["arquivo"]
                feitos = coletadas[-1].get("_feitos") or []
                if l.get("situacao") != "concluída":
                    l["bancos_nao_enviados"] = [c for c in dict.fromkeys(
                        execucao["por_loja"][loja].get("pedidos", [])) if c not in feitos]
                novas.append(l)
        if novas and not execucao.get("ensaio"):
            rel.anexa(base, novas)
            linhas += novas
        saida, repetir, _, _ = rel.resumo(execucao, linhas, recuperada=True)
        if not execucao.get("ensaio"):
            with rel.Trava(f["execucao"]):
                rel.grava_lista(f["repetir"], repetir)
            rel.ultimas(base)
        return {"changed": False, "msg": saida, "repetir": repetir,
                "_ansible_verbose_always": True}
