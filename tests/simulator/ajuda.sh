#!/usr/bin/env bash
# simulador-ecf --help and --version answer on standard output with status 0, and its manual, in
# English and in Brazilian Portuguese, names every option and fault of the usage, and the usage
# every option and fault of the manual.
#
#   ajuda.sh SIMULADOR_ECF VERSION MAN_DIR      # MAN_DIR holds simulador-ecf.1 and pt_BR/
set -euo pipefail
simulador=$1 versao=$2 man_dir=$3
falha() { echo "FAIL: $*" >&2; exit 1; }

erros=$(mktemp)
trap 'rm -f "$erros"' EXIT
set +e
ajuda=$("$simulador" --help 2>"$erros")
status=$?
erro=$(cat "$erros")
versao_dita=$("$simulador" --version)
status_versao=$?
"$simulador" --pty --baud 9600 --help >/dev/null
status_junto=$?
set -e
[ "$status" -eq 0 ] || falha "--help exits $status"
[ -z "$erro" ] || falha "--help writes on standard error: $erro"
[ "$status_versao" -eq 0 ] || falha "--version exits $status_versao"
[ "$versao_dita" = "simulador-ecf $versao" ] || falha "--version says '$versao_dita'"
[ "$status_junto" -eq 0 ] || falha "--help among other options exits $status_junto"
[[ $ajuda == "uso: simulador-ecf "* ]] || falha "--help does not open with the usage: $ajuda"

# The usage's options and faults (the lines before the first blank one).
uso=$(sed '/^$/q' <<<"$ajuda")
opcoes_uso=$(grep -oE -- '--[a-z][a-z-]*' <<<"$uso" | sort -u)
falhas_uso=$(grep -oE -- '--fault [^] ]+' <<<"$uso" | sed 's/^--fault //' | tr '|' '\n' | sort -u)
[ "$(wc -l <<<"$opcoes_uso")" -ge 8 ] && [ "$(wc -l <<<"$falhas_uso")" -ge 5 ] ||
  falha "the usage does not list the options and faults: $uso"
# The help explains each of them too.
for nome in $opcoes_uso $falhas_uso; do
  grep -qE -- "^ +$nome( |$)" <<<"$ajuda" || falha "--help does not explain $nome"
done

for pagina in "$man_dir/simulador-ecf.1" "$man_dir/pt_BR/simulador-ecf.1"; do
  texto=$(LC_ALL=C.UTF-8 MANWIDTH=200 MANROFFOPT=-rHY=0 man -l "$pagina" 2>/dev/null)
  [ -n "$texto" ] || falha "$pagina does not render"
  opcoes_man=$(grep -oE -- '(^|[^a-z-])--[a-z][a-z-]*' <<<"$texto" | grep -oE -- '--[a-z][a-z-]*' | sort -u)
  # A fault is an entry of its own under --fault: a line holding only its name (N for a count).
  falhas_man=$(grep -oE '^ {10,}[a-z]+(-[a-z]+)*(:N)?$' <<<"$texto" | tr -d ' ' | sort -u)
  [ "$opcoes_man" = "$opcoes_uso" ] ||
    falha "$pagina and the usage name different options:$(diff <(echo "$opcoes_uso") <(echo "$opcoes_man"))"
  [ "$falhas_man" = "$falhas_uso" ] ||
    falha "$pagina and the usage name different faults:$(diff <(echo "$falhas_uso") <(echo "$falhas_man"))"
done
echo "simulador-ecf: --help and --version answer; usage and manuals agree: $(echo $opcoes_uso $falhas_uso)"
