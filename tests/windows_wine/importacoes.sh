#!/usr/bin/env bash
# Every Windows program and DLL that the packages carry runs on Windows 7 SP1: each function in
# their import tables (read with objdump -p) must be in importacoes.tsv, the short table beside
# this script of the functions we import with the first Windows that has each, and none may be
# newer than Windows 7 (NT 6.1). A function newer than that is looked up at run time with a
# fallback (window/win32/dpi.cpp), never imported; a new import needs a line in the table.
#   importacoes.sh OBJDUMP TABLE FILE...
set -euo pipefail
objdump=$1
tabela=$2
shift 2
[ "$#" -gt 0 ] || { echo "no file to check" >&2; exit 2; }
awk -F'\t' '!/^#/ && NF && NF != 3 {print "importacoes.tsv line " NR ": not DLL<TAB>function<TAB>version"; bad = 1}
  END {exit bad}' "$tabela"
falhas=0
for arquivo in "$@"; do
  [ -f "$arquivo" ] || { echo "FAILED: no $arquivo" >&2; falhas=1; continue; }
  # "DLL<TAB>function" for each import by name; by ordinal, "DLL<TAB>#n".
  importadas=$("$objdump" -p "$arquivo" | awk '
    /^[[:space:]]*DLL Name:/ {dll = tolower($3); next}
    /^[[:space:]]*$/ {if (dll != "" && visto) {dll = ""; visto = 0}; next}
    dll != "" && /^[[:space:]]*vma:/ {visto = 1; next}
    dll != "" && visto && NF >= 3 && $1 ~ /^[0-9a-f]+$/ {print dll "\t" $3; next}
    dll != "" && visto && NF == 2 && $1 ~ /^[0-9a-f]+$/ {print dll "\t#" $2}' | sort -u)
  [ -n "$importadas" ] || { echo "FAILED: no import read from $arquivo" >&2; falhas=1; continue; }
  resultado=$(awk -F'\t' -v arquivo="$(basename "$arquivo")" '
    NR == FNR { if ($0 !~ /^#/ && NF == 3) minimo[tolower($1) "\t" $2] = $3; next }
    {
      chave = $1 "\t" $2
      if (!(chave in minimo)) { print "FAILED: " arquivo ": " $1 " " $2 ": not in importacoes.tsv (add it with the first Windows that has it)"; ruim = 1; next }
      split(minimo[chave], v, ".")
      if (v[1] + 0 > 6 || (v[1] + 0 == 6 && v[2] + 0 > 1)) { print "FAILED: " arquivo ": " $1 " " $2 " needs Windows NT " minimo[chave] ", newer than Windows 7 (6.1): look it up at run time"; ruim = 1; next }
      n++
      if (v[1] * 100 + v[2] > mais) { mais = v[1] * 100 + v[2]; maior = minimo[chave] }
    }
    END { if (!ruim) printf "%s: %d functions imported, the newest from Windows NT %s\n", arquivo, n, maior; exit ruim }' \
    "$tabela" - <<<"$importadas")  || falhas=1
  echo "$resultado"
done
exit "$falhas"
