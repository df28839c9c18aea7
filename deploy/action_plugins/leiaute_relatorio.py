# The roll-out's report on the control machine, shared by the load's action (leiaute_carga.py
# beside it), the summary at the end of a play (callback_plugins/leiaute_resumo.py) and
# coleta.yml: the file names of a run, its lines (CSV, its JSON-lines twin), the latest line of
# each shop in two forms (RFC 4180, and one for Brazilian spreadsheets), the run's list of shops
# to re-run, and the summary with its counts. Not an action of its own.
#
# Files, for leiaute_relatorio=DIR/relatorio-leiaute.csv (BASE = DIR/relatorio-leiaute):
#   BASE.csv, BASE.jsonl            every run's lines, appended as each shop ends
#   BASE.ultimas.csv                the latest line of each shop (rewritten at a play's end)
#   BASE.planilha.csv               the same for a Brazilian spreadsheet (";", BOM, codes as text)
#   BASE.ID.json                    the run ID: its shops, its file(s) and its re-run command
#   BASE.ID.repetir                 the shops of run ID not (yet) at status 0
#   BASE.ensaio.*                   the same for --check runs, which never touch the others

import csv
import fcntl
import io
import json
import os
import re
import shlex
import tempfile

COLUNAS = ["loja", "situacao", "status", "mensagem", "arquivo", "sha256", "tipo", "banco",
           "dispositivo", "enviados", "total", "bancos_nao_confirmados", "bancos_nao_enviados",
           "arquivo_da_loja", "copia", "inicio", "fim", "rotulo"]
# coleta.yml's lines also say who loaded and which log the line came from.
COLUNAS_COLETA = COLUNAS + ["usuario", "uid", "fonte"]
INTEIROS = ("status", "enviados", "total", "uid")
LISTAS = ("bancos_nao_confirmados", "bancos_nao_enviados")
# Bank codes: kept as text in the spreadsheet's form ("001" is not the number 1).
CODIGOS = ("banco",) + LISTAS

# The outcomes, in the order the counts are given.
SITUACOES = ["concluída", "já carregada", "enviaria", "carga desnecessária", "não confirmada",
             "banco não encontrado", "recusada", "porta ocupada", "sem dispositivo",
             "sem permissão", "porta recusada", "ECF mudo", "ligação caiu", "interrompida",
             "sem programa", "inalcançável", "não tentada", "erro de uso", "falhou"]
# Outcomes that leave nothing to re-run.
BEM = ("concluída", "já carregada", "enviaria", "carga desnecessária")
# A run's id names files: letters, digits, ".", "_" and "-", not first, at most 64.
ROTULO = re.compile(r"[A-Za-z0-9][A-Za-z0-9._-]{0,63}")
# A cell a spreadsheet would run as a formula (OWASP's list).
PERIGO = ("=", "+", "-", "@", "\t", "\r")
MOSTRA_CODIGOS = 8


def curta(codigos, limite=MOSTRA_CODIGOS):
    codigos = list(codigos)
    texto = ", ".join(codigos[:limite])
    return texto + (" e mais %d" % (len(codigos) - limite) if len(codigos) > limite else "")


def base_de(relatorio, ensaio=False):
    base = os.path.abspath(relatorio[:-4] if relatorio.endswith(".csv") else relatorio)
    return base + ".ensaio" if ensaio else base


def arquivos(base, rotulo=""):
    a = {"csv": base + ".csv", "jsonl": base + ".jsonl", "ultimas": base + ".ultimas.csv",
         "planilha": base + ".planilha.csv"}
    if rotulo:
        a["execucao"] = "%s.%s.json" % (base, rotulo)
        a["repetir"] = "%s.%s.repetir" % (base, rotulo)
    return a


# --- situations ------------------------------------------------------------------------------

def situacao_da_carga(status, mensagem, j):
    """The outcome in words of a program's run, by its status and message."""
    if status == 0:
        return "concluída"
    if status == 3:
        return "não confirmada"
    if status == 4:
        return "banco não encontrado"
    if status == 5:
        return "recusada"
    if status == 2:
        return "erro de uso"
    if status in (129, 130, 143):
        return "interrompida"
    texto = mensagem or ""
    if texto.startswith("Erro Ao Abrir a Porta"):
        m = re.search(r"devolveu (-?\d+)", texto)
        codigo = int(m.group(1)) if m else 0
        return {-4: "sem dispositivo", -5: "porta ocupada", -6: "sem permissão"}.get(
            codigo, "porta recusada")
    if "ligação com o ECF caiu" in texto:
        return "ligação caiu"
    if "não respondeu" in texto:
        return "ECF mudo"
    return "falhou"


def recusou_tudo(j):
    """True when the printer refused every command it answered (a refusal is -13)."""
    comandos = [c for c in lista_de(j.get("comandos")) if isinstance(c, dict)]
    return bool(comandos) and all(c.get("resultado") == -13 for c in comandos)


# --- reading what others wrote: any type tolerated ------------------------------------------

def lista_de(v):
    return v if isinstance(v, list) else []


def inteiro(v):
    return v if isinstance(v, int) and not isinstance(v, bool) else None


def texto(v):
    if v is None:
        return ""
    if isinstance(v, str):
        return v
    return json.dumps(v, ensure_ascii=False)


def le_jsonl(caminho):
    """The JSON objects of a JSON-lines file, split on "\\n" only; anything else is skipped."""
    try:
        fd = os.open(caminho, os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC)
    except FileNotFoundError:
        return []
    with os.fdopen(fd, "rb") as f:
        dados = f.read()
    linhas = []
    for bruta in dados.split(b"\n"):
        try:
            j = json.loads(bruta.decode("utf-8", "replace"))
        except ValueError:
            continue
        if isinstance(j, dict):
            linhas.append(j)
    return linhas


# --- writing ---------------------------------------------------------------------------------

def neutraliza(valor):
    """A text cell that a spreadsheet would run as a formula gets a leading "'"."""
    return "'" + valor if valor.startswith(PERIGO) else valor


def celula(linha, chave, planilha=False):
    v = linha.get(chave)
    if v is None:
        return ""
    if isinstance(v, list):
        v = " ".join(texto(x) for x in v)
    elif isinstance(v, bool) or not isinstance(v, int):
        v = texto(v)
    else:
        return str(v)
    v = neutraliza(v)
    # A code of digits alone stays text in a spreadsheet only as a formula of a constant text:
    # built here from digits, never from what the cell held otherwise.
    if planilha and chave in CODIGOS and re.fullmatch(r"[0-9]+", v):
        return '="%s"' % v
    return v


def em_csv(linhas, colunas, planilha=False):
    saida = io.StringIO()
    escritor = csv.writer(saida, delimiter=";" if planilha else ",",
                          lineterminator="\r\n" if planilha else "\n")
    escritor.writerow(colunas)
    for linha in linhas:
        escritor.writerow([celula(linha, c, planilha) for c in colunas])
    return ("\ufeff" if planilha else "") + saida.getvalue()


def em_json(linha):
    # U+2028 and U+2029 escaped too: some readers split lines on them. Keys that begin with
    # "_" are the plugins' own, not the report's.
    linha = {k: v for k, v in linha.items() if not k.startswith("_")}
    return (json.dumps(linha, ensure_ascii=False).replace("\u2028", "\\u2028")
            .replace("\u2029", "\\u2029") + "\n")


def abre_sem_link(caminho, flags, modo=0o644):
    """os.open that refuses a symbolic link in the file's place."""
    try:
        return os.open(caminho, flags | os.O_NOFOLLOW | os.O_CLOEXEC, modo)
    except OSError as erro:
        if erro.errno == 40:  # ELOOP: the name is a link
            raise OSError(erro.errno, "%s é um link simbólico; o relatório não segue links"
                          % caminho) from None
        raise


def grava_inteiro(caminho, conteudo):
    """Writes `conteudo` (text) to `caminho` whole: a temporary file beside it, then a rename,
    which replaces a link in its place rather than following it."""
    pasta = os.path.dirname(caminho)
    fd, temporario = tempfile.mkstemp(prefix="." + os.path.basename(caminho) + ".", dir=pasta)
    try:
        with os.fdopen(fd, "w", encoding="utf-8", newline="") as f:
            f.write(conteudo)
        os.chmod(temporario, 0o644)
        os.replace(temporario, caminho)
    except BaseException:
        os.unlink(temporario)
        raise


def anexa(base, linhas, colunas=COLUNAS):
    """Appends `linhas` to BASE.csv and BASE.jsonl, each file under a lock and with one write,
    the CSV header first when the file is new."""
    if not linhas:
        return
    a = arquivos(base)
    os.makedirs(os.path.dirname(base), exist_ok=True)
    corpo = em_csv(linhas, colunas)
    cabecalho, corpo = corpo.split("\n", 1)
    for caminho, dados, primeira in ((a["csv"], corpo, cabecalho + "\n"),
                                     (a["jsonl"], "".join(em_json(l) for l in linhas), "")):
        fd = abre_sem_link(caminho, os.O_WRONLY | os.O_APPEND | os.O_CREAT)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX)
            novo = os.fstat(fd).st_size == 0
            os.write(fd, ((primeira if novo else "") + dados).encode("utf-8"))
        finally:
            os.close(fd)


def confere_gravavel(base):
    """Raises OSError, with what to do, when the report cannot be written where asked."""
    a = arquivos(base)
    pasta = os.path.dirname(base)
    os.makedirs(pasta, exist_ok=True)
    for caminho in (a["csv"], a["jsonl"]):
        os.close(abre_sem_link(caminho, os.O_WRONLY | os.O_APPEND | os.O_CREAT))
    fd, temporario = tempfile.mkstemp(prefix=".teste.", dir=pasta)
    os.close(fd)
    os.unlink(temporario)


def ultimas(base, colunas=COLUNAS):
    """Rewrites BASE.ultimas.csv and BASE.planilha.csv: each shop's latest line in BASE.jsonl,
    by shop name."""
    a = arquivos(base)
    por_loja = {}
    for linha in le_jsonl(a["jsonl"]):
        if isinstance(linha.get("loja"), str):
            por_loja[linha["loja"]] = linha
    linhas = [por_loja[k] for k in sorted(por_loja)]
    grava_inteiro(a["ultimas"], em_csv(linhas, colunas))
    grava_inteiro(a["planilha"], em_csv(linhas, colunas, planilha=True))
    return len(linhas)


# --- the run ---------------------------------------------------------------------------------

class Trava:
    """The run's lock: the run's own file (BASE.ID.json), which is never replaced."""

    def __init__(self, execucao):
        self.caminho = execucao

    def __enter__(self):
        self.fd = abre_sem_link(self.caminho, os.O_RDONLY)
        fcntl.flock(self.fd, fcntl.LOCK_EX)
        return self

    def __exit__(self, *_):
        os.close(self.fd)


def le_execucao(caminho):
    fd = abre_sem_link(caminho, os.O_RDONLY)
    with os.fdopen(fd, "rb") as f:
        return json.loads(f.read().decode("utf-8"))


def le_lista(caminho):
    try:
        fd = abre_sem_link(caminho, os.O_RDONLY)
    except FileNotFoundError:
        return []
    with os.fdopen(fd, "rb") as f:
        return [l for l in f.read().decode("utf-8", "replace").split("\n") if l]


def grava_lista(caminho, lojas):
    """The run's re-run list, whole; removed when no shop is left in it."""
    if lojas:
        grava_inteiro(caminho, "".join(l + "\n" for l in lojas))
    elif os.path.lexists(caminho):
        os.unlink(caminho)


def tira_da_lista(execucao, repetir, loja):
    """Takes a shop that ended well out of its run's list, under the run's lock."""
    with Trava(execucao):
        lojas = le_lista(repetir)
        if loja in lojas:
            grava_lista(repetir, [l for l in lojas if l != loja])


# Options of ansible-playbook that choose hosts or give variables.
LIMITES = ("-l", "--limit")
EXTRAS = ("-e", "--extra-vars")
# Left out of a re-run: its own id, the failure threshold a re-run of failing shops is bound to
# exceed, and the pins of an earlier re-run (given again).
FORA_DA_REPETICAO = ("leiaute_max_falhas", "leiaute_rotulo", "leiaute_sha256", "leiaute_continua")


def sem_variaveis(valor, fora):
    """An -e value without the variables named in `fora`; None when nothing is left."""
    if valor.startswith("@"):
        return valor
    if valor.lstrip().startswith(("{", "[")):
        try:
            d = json.loads(valor)
        except ValueError:
            return valor
        if isinstance(d, dict):
            d = {k: v for k, v in d.items() if k not in fora}
            return json.dumps(d, ensure_ascii=False) if d else None
        return valor
    try:
        partes = shlex.split(valor)
    except ValueError:
        return valor
    partes = [p for p in partes if p.split("=", 1)[0] not in fora]
    return shlex.join(partes) if partes else None


def comando_base(argv, fora=FORA_DA_REPETICAO):
    """ansible-playbook's command line without its limit and without the variables `fora`."""
    resto = [os.path.basename(argv[0])]
    i = 1
    while i < len(argv):
        p = argv[i]
        if p in LIMITES:
            i += 2
            continue
        if p.startswith("--limit=") or (p.startswith("-l") and not p.startswith("--")):
            i += 1
            continue
        valor = None
        if p in EXTRAS and i + 1 < len(argv):
            valor, i = argv[i + 1], i + 2
        elif p.startswith("--extra-vars="):
            valor, i = p.split("=", 1)[1], i + 1
        elif p.startswith("-e") and not p.startswith("--"):
            valor, i = p[2:], i + 1
        else:
            resto.append(p)
            i += 1
            continue
        valor = sem_variaveis(valor, fora)
        if valor is not None:
            resto += ["-e", valor]
    return resto


def repeticao(execucao, limite, extra=()):
    return shlex.join(execucao["comando"] + ["--limit", limite] + list(extra))


def linha_da_loja(loja, linha):
    r = linha
    partes = ["%s: %s" % (loja, r.get("situacao", ""))]
    if inteiro(r.get("status")) is not None:
        partes[0] += " (status %d)" % r["status"]
    mensagem = texto(r.get("mensagem"))
    faltam = lista_de(r.get("bancos_nao_confirmados"))
    sem_envio = lista_de(r.get("bancos_nao_enviados"))
    if faltam or sem_envio or r.get("copia"):
        mensagem = mensagem.rstrip(".")
    t = partes[0] + ": " + mensagem
    if faltam:
        t += "; bancos não confirmados: " + curta(faltam)
    if sem_envio:
        t += "; bancos não enviados: " + curta(sem_envio)
    if r.get("arquivo_da_loja") == "mantido":
        t += "; o LEIAUTE.TXT da loja ficou como estava"
    elif r.get("arquivo_da_loja") == "substituído" and r.get("situacao") != "concluída":
        t += "; o LEIAUTE.TXT da loja já é o novo, e o ECF confirmou só parte dele"
    if r.get("copia"):
        t += "; o LEIAUTE.TXT anterior ficou em " + texto(r["copia"])
    return t


def resumo(execucao, linhas, iniciadas=None, interrompida=False, recuperada=False):
    """The summary of run `execucao`: one line per shop of the run (its last line in `linhas`,
    or "não tentada"/"interrompida" when it has none), the counts, and the commands to re-run
    what did not end well. Gives (text lines, shops to re-run, latest line of each shop, whether
    the run was interrupted)."""
    lojas = execucao["lojas"]
    ultima = {}
    for linha in linhas:
        if linha.get("rotulo") == execucao["rotulo"] and linha.get("loja") in lojas:
            ultima[linha["loja"]] = linha
    ensaio = execucao.get("ensaio", False)
    saida, repetir, nao_tentadas = [], [], []
    contagem = {}
    for loja in lojas:
        r = ultima.get(loja)
        if r is None:
            if interrompida and iniciadas is not None and loja in iniciadas:
                r = {"situacao": "interrompida",
                     "mensagem": "a execução foi interrompida durante a carga desta loja"}
            else:
                r = {"situacao": "não tentada", "mensagem": "a execução parou antes desta loja"}
                nao_tentadas.append(loja)
            ultima[loja] = r
        contagem[r["situacao"]] = contagem.get(r["situacao"], 0) + 1
        saida.append(linha_da_loja(loja, r))
        if r["situacao"] not in BEM:
            repetir.append(loja)
    # A signal that stopped a shop's load (Ctrl+C reaches the program too) stopped the run.
    interrompida = interrompida or "interrompida" in contagem
    ordem = SITUACOES + sorted(set(contagem) - set(SITUACOES))
    saida.append("%d loja(s): %s" % (len(lojas), ", ".join(
        "%s %d" % (s, contagem[s]) for s in ordem if s in contagem)))
    if nao_tentadas and interrompida:
        saida.append("a execução foi interrompida antes de %d loja(s), que não foram tentadas: %s"
                     % (len(nao_tentadas), curta(nao_tentadas)))
    elif nao_tentadas and not recuperada:
        limite = execucao.get("max_falhas")
        porque = ("mais de %s%% de um lote não terminou com status 0 (leiaute_max_falhas)" % limite
                  if limite not in (None, "", 100, "100") else
                  "todas as lojas de um lote falharam, e o Ansible não segue para o próximo")
        saida.append("a carga parou antes de %d loja(s), que não foram tentadas: %s (%s)"
                     % (len(nao_tentadas), curta(nao_tentadas), porque))
    if ensaio:
        return saida, repetir, ultima, interrompida
    if not repetir:
        saida.append("todas as %d lojas terminaram com status 0" % len(lojas)
                      if all(ultima[l]["situacao"] == "concluída" for l in lojas) else
                      "todas as %d lojas têm este arquivo (concluída ou já carregada)" % len(lojas))
        return saida, repetir, ultima, interrompida
    saida.append("%d loja(s) sem status 0; para repetir só elas: %s" % (
        len(repetir), repeticao(execucao, "@" + execucao["repetir"])))
    for loja in repetir:
        r = ultima[loja]
        falta = list(dict.fromkeys(lista_de(r.get("bancos_nao_confirmados"))
                                   + lista_de(r.get("bancos_nao_enviados"))))
        total = inteiro(r.get("total")) or 0
        if falta and len(falta) < total:
            saida.append("%s recebeu só parte; faltam %s; para enviar só o que falta: %s" % (
                loja, curta(falta), repeticao(execucao, loja, [
                    "-e", json.dumps({"leiaute_bancos": falta}, ensure_ascii=False)])))
    return saida, repetir, ultima, interrompida
