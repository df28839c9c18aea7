# Runs leiaute-cheque on a shop in one module call: finds the program, writes the layout file
# (keeping a dated copy of a different one it replaces), runs the load, the check of a file,
# the probe of the port or the history, and gives back its status, JSON and text.
# Called by the action of the same name (action_plugins/leiaute_carga.py), which reads the file
# on the control machine and writes the report there.

import base64
import datetime
import json
import locale
import os
import shutil
import subprocess
import tempfile

from ansible.module_utils.basic import AnsibleModule

NOME = "LEIAUTE.TXT"
# The program never waits past its own bounds; this only keeps a broken host from holding the
# play for ever: 32,767 commands at the exchange's longest wait take far less.
LIMITE_S = 3600
# After Ctrl+C: the command in flight, eleven reads at the longest wait.
LIMITE_PARADA_S = 700


def procura(programa, ambiente):
    """The program's absolute path, or None: a bare name is looked up on the host's PATH as the
    load would see it (the shop's environment first)."""
    if "/" in programa:
        return programa if os.access(programa, os.X_OK) and os.path.isfile(programa) else None
    return shutil.which(programa, path=ambiente.get("PATH", os.environ.get("PATH", "")))


def idioma_portugues():
    """True when the host has the pt_BR.UTF-8 locale, so system errors come in Portuguese."""
    try:
        anterior = locale.setlocale(locale.LC_MESSAGES)
        locale.setlocale(locale.LC_MESSAGES, "pt_BR.UTF-8")
        locale.setlocale(locale.LC_MESSAGES, anterior)
        return True
    except locale.Error:
        return False


def ambiente_do_programa(ambiente):
    env = dict(os.environ)
    env.update({k: str(v) for k, v in ambiente.items()})
    if not any(k in ambiente for k in ("LANG", "LC_ALL", "LC_MESSAGES")) and idioma_portugues():
        env["LANG"] = env["LC_ALL"] = "pt_BR.UTF-8"
    return env


def roda(argv, env):
    try:
        p = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    except OSError as erro:
        return {"rc": -1, "stdout": "", "stderr": str(erro)}
    try:
        try:
            saida, erros = p.communicate(timeout=LIMITE_S)
        except KeyboardInterrupt:
            # Ctrl+C reaches the program too, which stops after the command in flight and says
            # so: its answer is still wanted.
            saida, erros = p.communicate(timeout=LIMITE_PARADA_S)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        return {"rc": -1, "stdout": "", "stderr": "o programa não terminou a tempo"}
    return {
        "rc": p.returncode,
        "stdout": saida.decode("utf-8", "replace"),
        "stderr": erros.decode("utf-8", "replace").strip(),
    }


def com_json(saida):
    """The program's last line of standard output as a JSON object, or None (an older program,
    a usage error, a crash). Lines are split on "\n" alone: U+2028 and the like may be text."""
    linhas = [l for l in saida["stdout"].split("\n") if l.strip()]
    try:
        objeto = json.loads(linhas[-1]) if linhas else None
    except ValueError:
        objeto = None
    saida["json"] = objeto if isinstance(objeto, dict) else None
    return saida


def historico(programa, env, n):
    """The shop's last `n` log lines, as objects (anything else skipped), and how many lines
    were skipped; ([], 0) when the log cannot be read."""
    saida = roda([programa, "--historico", str(n), "--json"], env)
    linhas, ignoradas = [], 0
    for texto in saida["stdout"].split("\n"):
        if not texto.strip():
            continue
        try:
            objeto = json.loads(texto)
        except ValueError:
            objeto = None
        if isinstance(objeto, dict):
            linhas.append(objeto)
        else:
            ignoradas += 1
    return saida, linhas, ignoradas


def le_bytes(caminho, limite=1 << 20):
    try:
        with open(caminho, "rb") as f:
            return f.read(limite)
    except OSError:
        return None


def grava_inteiro(destino, conteudo):
    """Written beside and renamed over: a load never sees half a file."""
    fd, temporario = tempfile.mkstemp(prefix=".LEIAUTE.", dir=os.path.dirname(destino))
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(conteudo)
        os.chmod(temporario, 0o644)
        os.replace(temporario, destino)
    except BaseException:
        os.unlink(temporario)
        raise


def grava(pasta, conteudo, copia):
    """Writes LEIAUTE.TXT in `pasta` unless it already holds these bytes. With `copia`, a
    different file it replaces is kept beside it as LEIAUTE.TXT.AAAAMMDD-HHMMSS. Gives
    (written, the copy's path or "", the bytes it replaced or None)."""
    os.makedirs(pasta, mode=0o755, exist_ok=True)
    destino = os.path.join(pasta, NOME)
    anterior = le_bytes(destino, 1 << 26)
    if anterior == conteudo:
        return False, "", None
    guardada = ""
    if copia and anterior is not None:
        base = destino + datetime.datetime.now().strftime(".%Y%m%d-%H%M%S")
        guardada, n = base, 1
        while os.path.lexists(guardada):
            n += 1
            guardada = "%s-%d" % (base, n)
        shutil.copy2(destino, guardada)
    grava_inteiro(destino, conteudo)
    return True, guardada, anterior


def chegou(saida):
    """Whether the load reached the printer: it ended with 0, or the printer confirmed some of
    its commands (a partial outcome, named in the report)."""
    if saida.get("rc") == 0:
        return True
    j = saida.get("json") or {}
    comandos = j.get("comandos") if isinstance(j.get("comandos"), list) else []
    return any(isinstance(c, dict) and isinstance(c.get("resultado"), int)
               and c["resultado"] > 0 for c in comandos)


def desfaz(pasta, anterior, copia):
    """Puts the shop's LEIAUTE.TXT back as it was before a load that never reached the
    printer: the shop's file keeps saying what its printer holds."""
    destino = os.path.join(pasta, NOME)
    if anterior is None:
        if os.path.lexists(destino):
            os.unlink(destino)
    else:
        grava_inteiro(destino, anterior)
    if copia and os.path.lexists(copia):
        os.unlink(copia)


def main():
    m = AnsibleModule(
        argument_spec={
            "modo": {"type": "str", "required": True,
                     "choices": ["verifica", "carga", "sonda", "historico"]},
            "programa": {"type": "str", "required": True},
            "ambiente": {"type": "dict", "default": {}},
            "conteudo": {"type": "str", "default": ""},
            "pasta": {"type": "str", "default": ""},
            "tipo": {"type": "str", "default": "total", "choices": ["total", "parcial"]},
            "bancos": {"type": "list", "elements": "str", "default": []},
            "porta": {"type": "int", "default": 0},
            "velocidade": {"type": "int", "default": 0},
            "forca": {"type": "bool", "default": False},
            "rotulo": {"type": "str", "default": ""},
            "ultimas": {"type": "int", "default": 1},
            "espera": {"type": "int", "default": 0},
            "pular_sha256": {"type": "str", "default": ""},
        },
        supports_check_mode=True,
    )
    a = m.params
    programa = procura(a["programa"], a["ambiente"])
    if programa is None:
        m.exit_json(changed=False, programa="", rc=-1, stdout="", stderr="", json=None)
    env = ambiente_do_programa(a["ambiente"])
    porta = ["--porta", str(a["porta"]), "--velocidade", str(a["velocidade"])]

    if a["modo"] == "verifica":
        pasta = tempfile.mkdtemp(prefix="leiaute-cheque.")
        try:
            with open(os.path.join(pasta, NOME), "wb") as f:
                f.write(base64.b64decode(a["conteudo"]))
            saida = roda([programa, "--verifica", "--json", "-C", pasta], env)
        finally:
            shutil.rmtree(pasta, ignore_errors=True)
        m.exit_json(changed=False, programa=programa, **com_json(saida))

    if a["modo"] == "sonda":
        # Read-only: the probe, the shop's last load and its LEIAUTE.TXT with its codes.
        saida = com_json(roda([programa, "--sonda"] + porta + ["--json"], env))
        _, linhas, _ = historico(programa, env, 1)
        atual = le_bytes(os.path.join(a["pasta"], NOME)) if a["pasta"] else None
        atuais = None
        if atual is not None:
            codigos = roda([programa, "--codigos", "-C", a["pasta"]], env)
            if codigos["rc"] == 0:
                atuais = codigos["stdout"].split("\n")[:-1]
        m.exit_json(changed=False, programa=programa, historico=linhas[-1] if linhas else None,
                    atual=base64.b64encode(atual).decode() if atual is not None else None,
                    atuais=atuais, **saida)

    if a["modo"] == "historico":
        saida, linhas, ignoradas = historico(programa, env, a["ultimas"])
        saida["json"] = None
        m.exit_json(changed=False, programa=programa, linhas=linhas, ignoradas=ignoradas, **saida)

    # The shop's last load was this very file, whole, and it ended well: nothing to send.
    if a["pular_sha256"] and a["tipo"] == "total":
        _, linhas, _ = historico(programa, env, 1)
        h = linhas[-1] if linhas else {}
        if (str(h.get("tipo", "")).lower() == "total" and h.get("status") == 0
                and h.get("sha256") == a["pular_sha256"]):
            m.exit_json(changed=False, programa=programa, igual=h, rc=0, stdout="", stderr="",
                        json=None)

    # A partial load runs from a file of its own: the shop's LEIAUTE.TXT stays the whole file
    # of its last total load, with every line the printer was given.
    total = a["tipo"] == "total"
    pasta = a["pasta"] if total else os.path.join(a["pasta"], "parcial")
    try:
        gravou, copia, anterior = grava(pasta, base64.b64decode(a["conteudo"]), total)
    except OSError as erro:
        m.exit_json(changed=False, programa=programa, rc=-1, stdout="", json=None,
                    stderr="não foi possível gravar %s em %s: %s" % (NOME, pasta, erro))
    argv = [programa, "--" + a["tipo"]]
    for banco in a["bancos"] if not total else []:
        argv += ["--parcial", banco] if len(argv) > 2 else [banco]
    argv += porta + ["-C", pasta, "--json"] + (["--forca"] if a["forca"] else [])
    argv += ["--espera-leitura", str(a["espera"])] if a["espera"] > 0 else []
    saida = {"rc": -1, "stdout": "", "stderr": "a carga não terminou", "json": None}
    try:
        saida = com_json(roda(argv + (["--rotulo", a["rotulo"]] if a["rotulo"] else []), env))
        # A program from before --rotulo refuses it as a usage error before doing anything.
        if a["rotulo"] and saida["rc"] == 2 and "--rotulo" in saida["stderr"]:
            saida = com_json(roda(argv, env))
    finally:
        # Only a load that reached the printer leaves its file as the shop's LEIAUTE.TXT.
        mantido = total and gravou and not chegou(saida)
        if mantido:
            desfaz(pasta, anterior, copia)
    situacao = "" if not total else "mantido" if mantido else "substituído" if gravou else "já era este"
    m.exit_json(changed=gravou and not mantido, programa=programa,
                copia="" if mantido else copia, pasta=pasta, arquivo_da_loja=situacao, **saida)


if __name__ == "__main__":
    main()
