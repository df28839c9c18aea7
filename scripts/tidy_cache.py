#!/usr/bin/env python3
"""clang-tidy over the build's translation units, in parallel, skipping the ones already found
clean in an identical form.

A unit is identified by what clang-tidy would read: the preprocessed text of its compile command
(with the checkout's own path taken out, so that another clone of the same code hits), the
.clang-tidy file, the header filter and clang-tidy's version. A unit found clean leaves an empty
marker named by that hash in the cache folder; the next run with the same hash skips it. Any
change of the unit, of a header it includes, of the checks or of the tool runs it again, so the
cache never hides a finding: it only spares repeating a run whose answer is known.

Usage: tidy_cache.py BUILD_DIR FILE_REGEX HEADER_FILTER [JOBS]
Prints the findings of the units that fail and exits 1 when there is any; 0 otherwise.
"""

import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import time


def sem_lancador(argumentos):
    # ccache in front of the compiler changes nothing of what is compiled.
    while argumentos and os.path.basename(argumentos[0]) == "ccache":
        argumentos = argumentos[1:]
    return argumentos


def argumentos_de(entrada):
    if "arguments" in entrada:
        return list(entrada["arguments"])
    return shlex.split(entrada["command"])


def preprocessado(entrada):
    """The unit's text after the preprocessor, without line markers; None when it fails."""
    argumentos = sem_lancador(argumentos_de(entrada))
    saida = []
    pula = False
    for a in argumentos:
        if pula:
            pula = False
            continue
        if a == "-o" or a in ("-MF", "-MT", "-MQ"):
            pula = True
            continue
        if a in ("-c", "-MD", "-MMD") or a.startswith("-o"):
            continue
        saida.append(a)
    saida += ["-E", "-P"]
    r = subprocess.run(saida, cwd=entrada["directory"], capture_output=True)
    if r.returncode != 0:
        return None
    return r.stdout


def main():
    build, regex, cabecalhos = sys.argv[1:4]
    jobs = int(sys.argv[4]) if len(sys.argv) > 4 else os.cpu_count() or 1
    raiz = os.getcwd()
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entradas = json.load(f)
    padrao = re.compile(regex)
    vistas = set()
    unidades = []
    for e in entradas:
        arquivo = os.path.normpath(os.path.join(e["directory"], e["file"]))
        if padrao.search(arquivo) and arquivo not in vistas:
            vistas.add(arquivo)
            unidades.append((arquivo, e))

    # The longest units first, so that none is left to run alone at the end: the size of the
    # source stands in for its cost.
    unidades.sort(key=lambda u: os.path.getsize(u[0]), reverse=True)

    versao = subprocess.run(["clang-tidy", "--version"], capture_output=True).stdout

    def configuracao(arquivo):
        """Every .clang-tidy that applies to the unit, from its folder up to the checkout's."""
        partes = []
        pasta = os.path.dirname(arquivo)
        while True:
            caminho = os.path.join(pasta, ".clang-tidy")
            if os.path.exists(caminho):
                with open(caminho, "rb") as f:
                    partes.append(os.path.relpath(caminho, raiz).encode() + b"\0" + f.read())
            if os.path.samefile(pasta, raiz) or os.path.dirname(pasta) == pasta:
                return b"\0".join(partes)
            pasta = os.path.dirname(pasta)
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    cache = os.path.join(base, "leiaute-cheque", "clang-tidy")
    os.makedirs(cache, exist_ok=True)
    raiz_b = raiz.encode()

    def analisa(item):
        arquivo, entrada = item
        inicio = time.monotonic()
        texto = preprocessado(entrada)
        chave = None
        if texto is not None:
            h = hashlib.sha256()
            for parte in (versao, configuracao(arquivo), cabecalhos.encode(),
                          os.path.relpath(arquivo, raiz).encode(),
                          texto.replace(raiz_b, b"@RAIZ@")):
                h.update(len(parte).to_bytes(8, "little"))
                h.update(parte)
            chave = h.hexdigest()
            if os.path.exists(os.path.join(cache, chave)):
                return arquivo, True, True, "", 0.0
        r = subprocess.run(["clang-tidy", "-p", build, "-quiet", "--header-filter", cabecalhos,
                            arquivo], capture_output=True, text=True)
        achados = [l for l in (r.stdout + r.stderr).splitlines()
                   if re.search(r"(warning|error):", l)]
        limpo = r.returncode == 0 and not achados
        if limpo and chave is not None:
            open(os.path.join(cache, chave), "wb").close()
        return arquivo, limpo, False, "\n".join(achados), time.monotonic() - inicio

    falhas = 0
    poupadas = 0
    tempos = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for arquivo, limpo, do_cache, achados, segundos in pool.map(analisa, unidades):
            poupadas += do_cache
            if segundos:
                tempos.append((segundos, os.path.relpath(arquivo, raiz)))
            if not limpo:
                falhas += 1
                print(achados or f"{arquivo}: clang-tidy failed", flush=True)
    print(f"clang-tidy: {len(unidades)} units, {poupadas} already clean in this form, "
          f"{falhas} with findings")
    if tempos:
        tempos.sort(reverse=True)
        print(f"clang-tidy: {sum(t for t, _ in tempos):.0f} s over {len(tempos)} units analysed; "
              "the longest: " + ", ".join(f"{a} {t:.0f} s" for t, a in tempos[:5]))
    return 1 if falhas else 0


if __name__ == "__main__":
    sys.exit(main())
