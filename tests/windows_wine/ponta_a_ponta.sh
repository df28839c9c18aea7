#!/usr/bin/env bash
# End to end under Wine: leiaute-cheque.exe --total -> the stand-in Quorvel.dll beside it ->
# COM1 -> a pseudo-terminal served by simulador-ecf (a host program). The simulator's record
# must hold one line per line of LEIAUTE.TXT, "*38|" and the line's bytes, in order.
#   ponta_a_ponta.sh SIMULADOR PASTA   (PASTA holds leiaute-cheque.exe and the stand-in)
set -euo pipefail
. "$(dirname "$0")/wine.sh"
simulador=$1
programa=$2/leiaute-cheque.exe
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set: run this through ctest" >&2; exit 1; }
wine_usa_prefixo "$WINEPREFIX"

wine_pasta_de_trabalho
pasta=$WINE_PASTA

# Padded, blank and 8-bit lines (windows-1252 bytes: C with cedilla, a with tilde).
printf '001 AAA\r\n  237 V\xc7\xe3O  \r\n\r\n999 ZZZ|1|2' >"$pasta/LEIAUTE.TXT"
printf '%s\n' '*38|001 AAA' '*38|237 V\xc7\xe3O' '*38|' '*38|999 ZZZ|1|2' >"$pasta/esperado"

wine_simulador_em_com1 "$simulador" "$pasta"
wine_inicia_servidor

rc=0
(cd "$pasta" && timeout 120 env "${WINE_LOCALE[@]}" "$WINE_BIN" "$programa" --total --porta 1 \
  --velocidade 9600 </dev/null >"$pasta/stdout" 2>"$pasta/stderr") || rc=$?
echo "--- status $rc; standard output:"
cat "$pasta/stdout"
echo "--- standard error:"
cat "$pasta/stderr"
echo "--- simulator record:"
cat "$pasta/registro" 2>/dev/null || true
[ "$rc" = 0 ] || { echo "expected status 0" >&2; exit 1; }
[ "$(tr -d '\r' <"$pasta/stdout")" = 'Alteração Concluída !!!' ] || { echo "unexpected output" >&2; exit 1; }
cmp "$pasta/esperado" "$pasta/registro" || { echo "record differs; expected:" >&2; cat "$pasta/esperado" >&2; exit 1; }
echo "record matches LEIAUTE.TXT byte for byte"
