#!/usr/bin/env bash
# The command line's cases under Wine: every line of CASOS (tests/command_line/casos.tsv, the
# native test's table, whose columns are explained at its top), run with leiaute-cheque.exe and
# the fake Quorvel.dll beside it, which records every call to a file and returns the results
# queued in the environment.
#   linha_comando.sh PASTA PLANTADA CASOS LEIAUTE
# PASTA holds leiaute-cheque.exe and the fake Quorvel.dll; PLANTADA is another Quorvel.dll
# (the fake without ECFWriteSerial), put in the current folder of the cases whose folder holds
# "leiaute+biblioteca"; LEIAUTE is the LEIAUTE.TXT of the cases.
set -uo pipefail
. "$(dirname "$0")/wine.sh"
programa=$1/leiaute-cheque.exe
plantada=$2
casos=$3
leiaute=$4
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set: run this through ctest" >&2; exit 1; }
[ -f "$programa" ] && [ -f "$1/Quorvel.dll" ] || { echo "no program or DLL in $1" >&2; exit 1; }
[ -f "$casos" ] && [ -f "$leiaute" ] || { echo "no $casos or $leiaute" >&2; exit 1; }
wine_usa_prefixo "$WINEPREFIX"
wine_inicia_servidor

wine_pasta_de_trabalho
base=$WINE_PASTA
# A Brazilian Windows's code pages: redirected output in 850, read back as UTF-8 (--json's is
# UTF-8 as written).
wine_locale_pt "$base" || exit 1
falhas=0
casos_lidos=0

# A column's text: "-" is the empty text, "\n" a line break.
texto() {
  local v=$1
  [ "$v" = - ] && v=
  printf '%s' "${v//\\n/$'\n'}"
}

# The one JSON object on standard output (file $1) holds every member of the object $2.
json_contem() {
  python3 - "$1" "$2" <<'PY'
import json, sys
linhas = open(sys.argv[1], encoding='utf-8').read().splitlines()
assert len(linhas) == 1, linhas
j = json.loads(linhas[0])
for chave, valor in json.loads(sys.argv[2]).items():
    assert j.get(chave) == valor, (chave, j.get(chave), valor)
PY
}

# caso NOME STATUS SAIDA ERRO QUADROS ABERTURA RESULTADOS PASTA ONDE ARGS...: one line of CASOS.
caso() {
  local nome=$1 status=$2 saida=$3 erro quadros abertura=$6 resultados leiaute_ou_nada=$8
  if [ "$9" = linux ]; then
    echo "not here: $nome (Linux alone: a bank text outside ASCII, see casos.tsv)"
    return
  fi
  erro=$(texto "$4")
  quadros=$(texto "$5")
  resultados=$(texto "$7")
  shift 9
  local args=() a
  for a in "$@"; do args+=("$(texto "$a")"); done
  local pasta=$base/$nome
  mkdir -p "$pasta"
  [ "$leiaute_ou_nada" != nada ] && cp "$leiaute" "$pasta/LEIAUTE.TXT"
  [ "$leiaute_ou_nada" = leiaute+biblioteca ] && cp "$plantada" "$pasta/Quorvel.dll"
  local antes
  antes=$(cat "$WINEPREFIX"/drive_c/users/*/AppData/Local/leiaute-cheque/cargas.jsonl 2>/dev/null | wc -l)
  local rc=0
  (cd "$pasta" && FAKE_QUORVEL_REGISTRO="Z:${pasta//\//\\}\\chamadas.txt" \
    FAKE_QUORVEL_RESULTADOS="$resultados" \
    timeout 120 env "${WINE_LOCALE_PT[@]}" "$WINE_BIN" "$programa" "${args[@]}" \
    </dev/null >"$pasta/saida.850" 2>"$pasta/erros.850") || rc=$?
  wine_de_850 "$pasta/erros.850" >"$pasta/erros"
  if [[ $saida == json:* ]]; then cp "$pasta/saida.850" "$pasta/saida"; else wine_de_850 "$pasta/saida.850" >"$pasta/saida"; fi
  local ruim=
  [ "$rc" = "$status" ] || ruim+=" status $rc, expected $status;"
  if [[ $saida == json:* ]]; then
    json_contem "$pasta/saida" "${saida#json:}" 2>"$pasta/json" || ruim+=" JSON output: $(tail -n1 "$pasta/json");"
  elif [ "$(tr -d '\r' <"$pasta/saida")" != "$(texto "$saida")" ]; then
    ruim+=" standard output;"
  fi
  local parte
  while IFS= read -r parte; do
    [ -z "$parte" ] || grep -qF -- "$parte" "$pasta/erros" || ruim+=" standard error lacks '$parte';"
  done <<<"$erro"
  local escritos primeira ultima fechamentos
  escritos=$(awk -F'\t' '$1 == "ECFWriteSerial" {print $3}' "$pasta/chamadas.txt" 2>/dev/null)
  [ "$escritos" = "$quadros" ] || ruim+=" frames [$escritos];"
  if [ "$abertura" != - ]; then
    primeira=$(head -n1 "$pasta/chamadas.txt" | cut -f1,2,4)
    ultima=$(tail -n1 "$pasta/chamadas.txt" | cut -f1)
    fechamentos=$(grep -c '^ECFCloseSerial' "$pasta/chamadas.txt")
    [ "$primeira" = "$(printf 'ECFOpenSerial\t%s\tserial' "$abertura")" ] || ruim+=" open [$primeira];"
    [ "$ultima" = ECFCloseSerial ] && [ "$fechamentos" = 1 ] || ruim+=" not closed once at the end;"
  elif [ -s "$pasta/chamadas.txt" ]; then
    ruim+=" the library was called;"
  fi
  # A whole load adds one line to the load log, in %LOCALAPPDATA% (the prefix's user profile:
  # Wine sets the variable itself); a probe (--sonda) sends nothing and is no load.
  local carga=0
  for a in "${args[@]}"; do [[ $a == --total || $a == --parcial* ]] && carga=1; done
  if [ "$status" = 0 ] && [ "$carga" = 1 ]; then
    local log depois
    log=$(ls "$WINEPREFIX"/drive_c/users/*/AppData/Local/leiaute-cheque/cargas.jsonl 2>/dev/null | head -n1)
    depois=$(cat "$log" 2>/dev/null | wc -l)
    [ "$depois" = $((antes + 1)) ] && tail -n1 "$log" | grep -q '"status":0' ||
      ruim+=" no new load log line in %LOCALAPPDATA% ($antes, then $depois lines);"
  fi
  if [ -n "$ruim" ]; then
    falhas=$((falhas + 1))
    echo "FAIL $nome:$ruim"
    echo "--- stdout"; cat "$pasta/saida"; echo "--- stderr"; cat "$pasta/erros"
    echo "--- calls"; cat "$pasta/chamadas.txt" 2>/dev/null
  else
    echo "ok   $nome"
  fi
}

while IFS= read -r linha; do
  case $linha in '' | '#'*) continue ;; esac
  mapfile -t -d $'\t' colunas < <(printf '%s' "$linha")
  caso "${colunas[@]}"
  casos_lidos=$((casos_lidos + 1))
done <"$casos"

echo "$casos_lidos cases, $falhas failed"
[ "$casos_lidos" -gt 0 ] && [ "$falhas" = 0 ]
