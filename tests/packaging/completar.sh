#!/usr/bin/env bash
# The bash completion scripts: each is sourced by a plain, non-interactive bash (without
# bash-completion, as the script must also work there), registers its program, and answers a
# table of command lines (COMP_WORDS, COMP_CWORD) with the expected COMPREPLY. leiaute-cheque's
# bank codes come from the program itself (PROGRAM, put first on PATH): codes that a shell would
# run, a FIFO or a device in the file's place, quoted -C folders and CR-only files are cases.
#
#   completar.sh COMPLETION_DIR PROGRAM
set -euo pipefail
dir=$(cd "$1" && pwd)
programa=$2
falha() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The program as the user's shell finds it.
mkdir -p "$tmp/bin"
ln -s "$programa" "$tmp/bin/leiaute-cheque"

mkdir -p "$tmp/w/lojas/centro" "$tmp/w/my dir" "$tmp/w/cr" "$tmp/w/perigo" "$tmp/w/fifo" \
  "$tmp/w/zero" "$tmp/w/grande" "$tmp/w/a'b"
printf '777 X\r\n' >"$tmp/w/LEIAUTE.TXT"
# CR LF, a repeated code, a blank last line.
printf '901 A\r\n902 B\r\n901 C\r\n\r\n' >"$tmp/w/lojas/LEIAUTE.TXT"
printf '555 A\r\n556 B\r\n' >"$tmp/w/my dir/LEIAUTE.TXT"
printf '611 A\r\n' >"$tmp/w/a'b/LEIAUTE.TXT"
# Lines ended by CR alone: three lines, three codes.
printf '301 A\r302 B\r303 C\r' >"$tmp/w/cr/LEIAUTE.TXT"
# Codes that a shell would run if it evaluated them; x is also a function of the shell below.
# shellcheck disable=SC2016
printf '`x` A\r\n$(x B\r\n$x) C\r\n' >"$tmp/w/perigo/LEIAUTE.TXT"
mkfifo "$tmp/w/fifo/LEIAUTE.TXT"
ln -s /dev/zero "$tmp/w/zero/LEIAUTE.TXT"
head -c 40000 /dev/zero | tr '\0' '1' >"$tmp/w/grande/LEIAUTE.TXT"

# completa PROGRAM WORD... : the words of the line, the last one being completed; prints the
# sorted COMPREPLY on one line. Whatever the completion writes on standard error is kept in
# $tmp/erros; a shell function x records in $tmp/rodou that it was run.
completa() {
  (
    cd "$tmp/w"
    # A hang would be a failure, not a wait: no answer in 10 s ends the case.
    PATH="$tmp/bin:$PATH" timeout 10 bash --norc --noprofile -c '
      set -u
      x() { echo "x ran" >>"$TMP_RODOU"; }
      . "$1/$2"
      funcao=$(complete -p "$2" | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
      [ -n "$funcao" ] || { echo "no completion registered for $2"; exit 1; }
      shift
      COMP_WORDS=("$@")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      COMP_LINE="$*"
      COMP_POINT=${#COMP_LINE}
      "$funcao" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | tr "\n" " "
    ' bash "$dir" "$@" 2>"$tmp/erros"
  )
}
export TMP_RODOU=$tmp/rodou

# program | words separated by ";" (the last is the one completed; empty for a new word) |
# expected replies, sorted, separated by blanks.
casos=(
  "leiaute-cheque|leiaute-cheque;--to|--total"
  "leiaute-cheque|leiaute-cheque;--ve|--velocidade --verifica --version"
  "leiaute-cheque|leiaute-cheque;--his|--historico"
  "leiaute-cheque|leiaute-cheque;--total;--porta;|1 2 3 4 5"
  "leiaute-cheque|leiaute-cheque;--total;--velocidade;1|115200 19200"
  "leiaute-cheque|leiaute-cheque;--parcial;|777"
  "leiaute-cheque|leiaute-cheque;-C;lojas;--parcial;|901 902"
  "leiaute-cheque|leiaute-cheque;--pasta;lojas;--parcial;90|901 902"
  "leiaute-cheque|leiaute-cheque;--pasta;=;lojas;--parcial;=;902|902"
  "leiaute-cheque|leiaute-cheque;-C;lo|lojas"
  # Quoted and escaped folders, as the words reach the completion.
  "leiaute-cheque|leiaute-cheque;-C;\"my dir\";--parcial;|555 556"
  "leiaute-cheque|leiaute-cheque;-C;'my dir';--parcial;55|555 556"
  "leiaute-cheque|leiaute-cheque;-C;my\\ dir;--parcial;556|556"
  "leiaute-cheque|leiaute-cheque;-C;\"a'b\";--parcial;|611"
  "leiaute-cheque|leiaute-cheque;-C;a\\'b;--parcial;|611"
  "leiaute-cheque|leiaute-cheque;-C;cr;--parcial;|301 302 303"
  # Codes offered as text, quoted for the command line; nothing is run, no error shown.
  "leiaute-cheque|leiaute-cheque;-C;perigo;--parcial;|\\\$\\(x \\\$x\\) \\\`x\\\`"
  "leiaute-cheque|leiaute-cheque;-C;perigo;--parcial;\\\$|\\\$\\(x \\\$x\\)"
  # Not a regular file, or over a load's limit: nothing offered, and no wait.
  "leiaute-cheque|leiaute-cheque;-C;fifo;--parcial;|"
  "leiaute-cheque|leiaute-cheque;-C;zero;--parcial;|"
  "leiaute-cheque|leiaute-cheque;-C;grande;--parcial;|"
  "leiaute-cheque|leiaute-cheque;-C;nao-existe;--parcial;|"
  "leiaute-cheque|leiaute-cheque;--sem-resposta;|"
  "leiaute-cheque|leiaute-cheque;--total;--f|--forca"
  "simulador-ecf|simulador-ecf;--|--baud --delay --device --fault --help --pty --record --version"
  "simulador-ecf|simulador-ecf;--pty;--fault;|garble hangup-after: refuse silent silent-after:"
  "simulador-ecf|simulador-ecf;--pty;--fault;si|silent silent-after:"
  "simulador-ecf|simulador-ecf;--pty;--baud;9|9600"
  "simulador-ecf|simulador-ecf;--pty;--delay;|"
  "simulador-ecf|simulador-ecf;--pty;--record;LEI|LEIAUTE.TXT"
)
falhas=0
for caso in "${casos[@]}"; do
  IFS='|' read -r programa linha esperado <<<"$caso"
  IFS=';' read -ra palavras <<<"$linha"
  # A line ending in ";" completes an empty word.
  [[ $linha == *";" ]] && palavras+=("")
  rm -f "$tmp/rodou"
  obtido=$(completa "$programa" "${palavras[@]}") || obtido="(failed: $obtido)"
  obtido=${obtido% }
  erros=$(cat "$tmp/erros")
  if [ "$obtido" != "$esperado" ]; then
    echo "FAIL: '$linha' -> '$obtido', expected '$esperado'" >&2
    falhas=$((falhas + 1))
  elif [ -n "$erros" ] || [ -e "$tmp/rodou" ]; then
    echo "FAIL: '$linha' printed '$erros'$([ -e "$tmp/rodou" ] && echo ' and ran x')" >&2
    falhas=$((falhas + 1))
  else
    echo "ok: '$linha' -> '$obtido'"
  fi
done
[ "$falhas" -eq 0 ] || falha "$falhas completions wrong"
echo "completar: PASS"
