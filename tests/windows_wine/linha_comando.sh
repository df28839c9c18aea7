#!/usr/bin/env bash
# The command line's cases under Wine: leiaute-cheque.exe with the fake Quorvel.dll beside it,
# which records every call to a file and returns the results queued in the environment.
#   linha_comando.sh PASTA PLANTADA
# PASTA holds leiaute-cheque.exe and the fake Quorvel.dll; PLANTADA is another Quorvel.dll
# (the fake without ECFWriteSerial), put in the current folder of the case "plantada".
set -uo pipefail
. "$(dirname "$0")/wine.sh"
programa=$1/leiaute-cheque.exe
plantada=$2
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set: run this through ctest" >&2; exit 1; }
[ -f "$programa" ] && [ -f "$1/Quorvel.dll" ] || { echo "no program or DLL in $1" >&2; exit 1; }
wine_usa_prefixo "$WINEPREFIX"
wine_inicia_servidor

base=$(mktemp -d)
trap 'rm -rf "$base"' EXIT
falhas=0
LEIAUTE=$'001 AAA\r\n  002 BBB  \r\n001 CCC\r\n\r\nABC DDD'
TOTAL=$'*38|001 AAA\n*38|002 BBB\n*38|001 CCC\n*38|\n*38|ABC DDD'
ONZE=0,0,0,0,0,0,0,0,0,0,0

# caso NOME STATUS SAIDA ERRO QUADROS ABERTURA RESULTADOS LEIAUTE? -- ARGS...
#   SAIDA: standard output exactly (\r dropped); ERRO: a part of standard error ("" to skip);
#   QUADROS: the frames written, one a line; ABERTURA: ECFOpenSerial's numbers ("" when the
#   library must not be called at all).
caso() {
  local nome=$1 status=$2 saida=$3 erro=$4 quadros=$5 abertura=$6 resultados=$7 leiaute=$8
  shift 9
  local pasta=$base/$nome
  mkdir -p "$pasta"
  [ "$leiaute" = sim ] && printf '%s' "$LEIAUTE" >"$pasta/LEIAUTE.TXT"
  [ "$nome" = plantada ] && cp "$plantada" "$pasta/Quorvel.dll"
  local antes
  antes=$(cat "$WINEPREFIX"/drive_c/users/*/AppData/Local/leiaute-cheque/cargas.jsonl 2>/dev/null | wc -l)
  local rc=0
  (cd "$pasta" && FAKE_QUORVEL_REGISTRO="Z:${pasta//\//\\}\\chamadas.txt" \
    FAKE_QUORVEL_RESULTADOS="$resultados" \
    timeout 120 env "${WINE_LOCALE[@]}" "$WINE_BIN" "$programa" "$@" \
    </dev/null >"$pasta/saida" 2>"$pasta/erros") || rc=$?
  local ruim=
  [ "$rc" = "$status" ] || ruim+=" status $rc, expected $status;"
  [ "$(tr -d '\r' <"$pasta/saida")" = "$saida" ] || ruim+=" standard output;"
  if [ -n "$erro" ] && ! grep -qF -- "$erro" "$pasta/erros"; then ruim+=" standard error;"; fi
  local escritos aberturas fechamentos primeira ultima
  escritos=$(awk -F'\t' '$1 == "ECFWriteSerial" {print $3}' "$pasta/chamadas.txt" 2>/dev/null)
  [ "$escritos" = "$quadros" ] || ruim+=" frames [$escritos];"
  if [ -n "$abertura" ]; then
    primeira=$(head -n1 "$pasta/chamadas.txt" | cut -f1,2,4)
    ultima=$(tail -n1 "$pasta/chamadas.txt" | cut -f1)
    fechamentos=$(grep -c '^ECFCloseSerial' "$pasta/chamadas.txt")
    [ "$primeira" = "$(printf 'ECFOpenSerial\t%s\tserial' "$abertura")" ] || ruim+=" open [$primeira];"
    [ "$ultima" = ECFCloseSerial ] && [ "$fechamentos" = 1 ] || ruim+=" not closed once at the end;"
  elif [ -s "$pasta/chamadas.txt" ]; then
    ruim+=" the library was called;"
  fi
  # A whole load adds one line to the load log, in %LOCALAPPDATA% (the prefix's user profile:
  # Wine sets the variable itself).
  if [ "$status" = 0 ]; then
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

caso total 0 'Alteração Concluída !!!' '' "$TOTAL" 1,9600,10,1,1 '' sim -- \
  --total --porta 1 --velocidade 9600
caso parcial 0 'Alteração Concluída !!!' '' '*38|002 BBB' 5,115200,10,1,1 '' sim -- \
  --parcial '002 qualquer' --porta 5 --velocidade 115200
caso parcial_sem_linha 4 'Banco não encontrado no LEIAUTE.TXT!!!' '' '' 2,19200,10,1,1 '' sim -- \
  --parcial 999 --porta 2 --velocidade 19200
caso sem_arquivo 1 '' 'Arquivo não encontrado: LEIAUTE.TXT' '' 1,57600,10,1,1 '' nao -- \
  --total --porta 1 --velocidade 57600
caso porta_recusada 1 '' 'Erro Ao Abrir a Porta: Com 4' '' 4,9600,10,1,1 ECFOpenSerial=-4 sim -- \
  --total --porta 4 --velocidade 9600
caso um_nao_confirmado 3 'O ECF não confirmou 1 de 5 comandos!!!' 'Banco 002: não confirmado (resultado 0)' \
  "$TOTAL" 1,9600,10,1,1 "ECFReadSerial=1,$ONZE" sim -- --total --porta 1 --velocidade 9600
# The program's own Quorvel.dll is loaded, not the one in the current folder (which would fail
# for want of ECFWriteSerial).
caso plantada 0 'Alteração Concluída !!!' '' "$TOTAL" 1,9600,10,1,1 '' sim -- \
  --total --porta 1 --velocidade 9600
caso uso_nenhum_tipo 2 '' 'exatamente uma' '' '' '' sim -- --porta 1 --velocidade 9600
caso uso_velocidade 2 '' 'valor inválido para --velocidade' '' '' '' sim -- \
  --total --porta 1 --velocidade 1200

# --json: one JSON object on standard output, the same status.
pasta=$base/json
mkdir -p "$pasta"
printf '%s' "$LEIAUTE" >"$pasta/LEIAUTE.TXT"
rc=0
(cd "$pasta" && FAKE_QUORVEL_RESULTADOS="ECFReadSerial=1,-5,1,$ONZE" \
  timeout 120 env "${WINE_LOCALE[@]}" "$WINE_BIN" "$programa" --total --porta 2 --velocidade 19200 --json \
  </dev/null >"$pasta/saida" 2>"$pasta/erros") || rc=$?
if [ "$rc" = 3 ] && python3 - "$pasta/saida" <<'PY'
import json, sys
linhas = open(sys.argv[1], encoding='utf-8').read().splitlines()
assert len(linhas) == 1, linhas
j = json.loads(linhas[0])
assert j['tipo'] == 'Total' and j['banco'] == '' and j['porta'] == 2, j
assert j['velocidade'] == 19200 and j['enviados'] == 5 and j['nao_confirmados'] == 2, j
assert j['mensagem'] == 'O ECF não confirmou 2 de 5 comandos!!!' and j['status'] == 3, j
# Each command's reads end at the first non-zero result: 1; -5 (a refusal); 1; eleven 0s; 1.
assert [(c['codigo'], c['resultado']) for c in j['comandos']] == [
    ('001', 1), ('002', -5), ('001', 1), ('', 0), ('ABC', 1)], j
PY
then
  echo "ok   json"
else
  falhas=$((falhas + 1))
  echo "FAIL json: status $rc"; cat "$pasta/saida" "$pasta/erros"
fi

echo "$falhas failed"
[ "$falhas" = 0 ]
