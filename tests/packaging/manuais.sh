#!/usr/bin/env bash
# The manual pages as built (troff from scdoc), English and Brazilian Portuguese: each renders
# without a warning through man and groff; the two languages of a page name the same options,
# the same exit statuses and the same result codes; leiaute-cheque's statuses are the program's
# full set, and each page is in its language.
#
#   manuais.sh MAN_DIR        # MAN_DIR holds PAGE.1 and pt_BR/PAGE.1
set -euo pipefail
man_dir=$1
falha() { echo "FAIL: $*" >&2; exit 1; }
for c in man groff; do command -v "$c" >/dev/null || falha "$c is not installed"; done

# The rendered text of a page, wide and without hyphenation, so that no option or number is split.
texto() { LC_ALL=C.UTF-8 MANWIDTH=200 MANROFFOPT=-rHY=0 man -l "$1" 2>/dev/null; }
# The lines of one section (its heading at the margin, up to the next heading).
secao() { awk -v s="$2" '/^[^ ]/ { dentro = ($0 == s); next } dentro' <<<"$1"; }
# The exit statuses of a section: the numbers alone on an indented line, or listed as "*129*, ...".
statuses() { grep -oE '^ {7}[0-9]+(, [0-9]+)*$' <<<"$1" | grep -oE '[0-9]+' | sort -n | tr '\n' ' '; }
# The options that a page names, its examples (which quote other commands' options) left out.
opcoes() { awk '/^(EXAMPLES|EXEMPLOS)$/ { exit } { print }' <<<"$1" | grep -oE -- '(^|[^a-z-])--?[a-zA-Z][a-z-]*' | grep -oE -- '--?[a-zA-Z][a-z-]*' | sort -u | tr '\n' ' '; }

for pagina in leiaute-cheque simulador-ecf; do
  for arquivo in "$man_dir/$pagina.1" "$man_dir/pt_BR/$pagina.1"; do
    [ -s "$arquivo" ] || falha "$arquivo was not built"
    avisos=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
      "$arquivo" 2>&1 >/dev/null)
    [ -z "$avisos" ] || falha "man warns on $arquivo: $avisos"
    avisos=$(groff -k -t -ww -z -man "$arquivo" 2>&1)
    [ -z "$avisos" ] || falha "groff warns on $arquivo: $avisos"
  done
  en=$(texto "$man_dir/$pagina.1")
  pt=$(texto "$man_dir/pt_BR/$pagina.1")
  grep -qx 'SYNOPSIS' <<<"$en" && grep -qx 'EXIT STATUS' <<<"$en" ||
    falha "$pagina.1 is not the English page"
  grep -qx 'SINOPSE' <<<"$pt" && grep -qx 'STATUS DE SAÍDA' <<<"$pt" ||
    falha "pt_BR/$pagina.1 is not the Portuguese page"

  [ "$(opcoes "$en")" = "$(opcoes "$pt")" ] ||
    falha "$pagina: the languages name different options: en: $(opcoes "$en") / pt_BR: $(opcoes "$pt")"
  st_en=$(statuses "$(secao "$en" 'EXIT STATUS')")
  st_pt=$(statuses "$(secao "$pt" 'STATUS DE SAÍDA')")
  [ -n "$st_en" ] && [ "$st_en" = "$st_pt" ] ||
    falha "$pagina: exit statuses differ: en: '$st_en' / pt_BR: '$st_pt'"
  echo "$pagina: options $(opcoes "$en"); statuses $st_en"
done

# The program's statuses are its whole set, and its result codes are the same in both languages.
en=$(texto "$man_dir/leiaute-cheque.1")
pt=$(texto "$man_dir/pt_BR/leiaute-cheque.1")
st=$(statuses "$(secao "$en" 'EXIT STATUS')")
[ "$st" = "0 1 2 3 4 5 129 130 143 " ] || falha "leiaute-cheque.1's exit statuses are '$st'"
codigos() { grep -oE '│-?[0-9]+ ' <<<"$1" | tr -d '│ ' | tr '\n' ' '; }
c_en=$(codigos "$(secao "$en" 'RESULT CODES')")
c_pt=$(codigos "$(secao "$pt" 'CÓDIGOS DE RESULTADO')")
[ "$c_en" = "0 -1 -2 -3 -4 -5 -6 -7 -8 -9 -10 -11 -12 -13 " ] ||
  falha "leiaute-cheque.1's result codes are '$c_en'"
[ "$c_en" = "$c_pt" ] || falha "result codes differ: en: '$c_en' / pt_BR: '$c_pt'"
# The environment and the log's keys, in both languages.
# The journal: how to read it, its fields, and what an upgrade kept of the old machine log.
for nome in QUORVEL_COM1 QUORVEL_COM5 QUORVEL_DEBUG XDG_STATE_HOME \
  "journalctl -t" SYSLOG_IDENTIFIER=leiaute-cheque LEIAUTE_STATUS LEIAUTE_LINHA \
  LEIAUTE_NAO_CONFIRMADOS _UID systemd-journal cargas-anteriores.jsonl usuario uid fonte \
  dispositivo versao maquina \
  pasta sha256 inicio fim bloqueia --historico; do
  # Justified text may widen the blanks between words.
  grep -qF -- "$nome" <<<"$(tr -s ' ' <<<"$en")" || falha "leiaute-cheque.1 does not name $nome"
  grep -qF -- "$nome" <<<"$(tr -s ' ' <<<"$pt")" || falha "pt_BR/leiaute-cheque.1 does not name $nome"
done
echo "manuais: PASS"
