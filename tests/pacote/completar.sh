#!/usr/bin/env bash
# The bash completion scripts: each is sourced by a plain bash (without bash-completion, as the
# script must also work there), registers its program, and answers a table of command lines
# (COMP_WORDS, COMP_CWORD) with the expected COMPREPLY.
#
#   completar.sh COMPLETION_DIR
set -euo pipefail
dir=$(cd "$1" && pwd)
falha() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A folder with a LEIAUTE.TXT (CR LF, a repeated code), and one subfolder.
mkdir -p "$tmp/lojas/centro"
printf '901 A\r\n902 B\r\n901 C\r\n\r\n' >"$tmp/lojas/LEIAUTE.TXT"
printf '777 X\r\n' >"$tmp/LEIAUTE.TXT"

# completa PROGRAM WORD... : the words of the line, the last one being completed; prints the
# sorted COMPREPLY on one line.
completa() {
  (
    cd "$tmp"
    # shellcheck disable=SC1090
    bash --norc --noprofile -c '
      set -u
      . "$1/$2"
      funcao=$(complete -p "$2" | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
      [ -n "$funcao" ] || { echo "no completion registered for $2"; exit 1; }
      shift
      COMP_WORDS=("$@")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      COMP_LINE="$*"
      COMP_POINT=${#COMP_LINE}
      "$funcao" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "
    ' bash "$dir" "$@"
  )
}

casos=(
  # program | words ... (the last is the one completed) | expected
  "leiaute-cheque|leiaute-cheque --to|--total"
  "leiaute-cheque|leiaute-cheque --ve|--velocidade --verifica --version"
  "leiaute-cheque|leiaute-cheque --his|--historico"
  "leiaute-cheque|leiaute-cheque --total --porta |1 2 3 4 5"
  "leiaute-cheque|leiaute-cheque --total --velocidade 1|115200 19200"
  "leiaute-cheque|leiaute-cheque --parcial |777"
  "leiaute-cheque|leiaute-cheque -C lojas --parcial |901 902"
  "leiaute-cheque|leiaute-cheque --pasta lojas --parcial 90|901 902"
  "leiaute-cheque|leiaute-cheque -C lo|lojas"
  "leiaute-cheque|leiaute-cheque --sem-resposta |"
  "leiaute-cheque|leiaute-cheque --total --f|--forca"
  "simulador-ecf|simulador-ecf --|--baud --delay --device --fault --help --pty --record --version"
  "simulador-ecf|simulador-ecf --pty --fault |garble hangup-after: refuse silent silent-after:"
  "simulador-ecf|simulador-ecf --pty --fault si|silent silent-after:"
  "simulador-ecf|simulador-ecf --pty --baud 9|9600"
  "simulador-ecf|simulador-ecf --pty --delay |"
  "simulador-ecf|simulador-ecf --pty --record LEI|LEIAUTE.TXT"
)
falhas=0
for caso in "${casos[@]}"; do
  IFS='|' read -r programa linha esperado <<<"$caso"
  read -ra palavras <<<"$linha"
  # A line ending in a blank completes an empty word.
  [[ $linha == *" " ]] && palavras+=("")
  obtido=$(completa "$programa" "${palavras[@]}") || obtido="(failed: $obtido)"
  obtido=${obtido% }
  if [ "$obtido" = "$esperado" ]; then
    echo "ok: '$linha' -> '$obtido'"
  else
    echo "FAIL: '$linha' -> '$obtido', expected '$esperado'" >&2
    falhas=$((falhas + 1))
  fi
done
[ "$falhas" -eq 0 ] || falha "$falhas completions wrong"
echo "completar: PASS"
