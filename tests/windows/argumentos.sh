#!/usr/bin/env bash
# Arguments outside ASCII under Wine, as a technician types them in cmd: a folder named with
# windows-1252's own characters (0x80-0x9F: – € Œ ‘ ’) and a bank with accents. The program
# takes them as the system gives them (wide): it enters the folder and matches the bank as the
# window would, in the system's code page.
#   argumentos.sh PASTA     (PASTA holds leiaute-cheque.exe and the fake Quorvel.dll)
set -uo pipefail
. "$(dirname "$0")/wine.sh"
programa=$1/leiaute-cheque.exe
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set: run this through ctest" >&2; exit 1; }
wine_usa_prefixo "$WINEPREFIX"
wine_inicia_servidor

base=$(mktemp -d)
trap 'rm -rf "$base"' EXIT
pasta="$base/loja – €Œ‘’ ação"
mkdir -p "$pasta"
# "ÇÃO" in windows-1252, then a plain line.
printf '001 AAA\r\n\xc7\xc3O 1252\r\n' >"$pasta/LEIAUTE.TXT"

rc=0
(cd "$base" && FAKE_QUORVEL_REGISTRO="Z:${base//\//\\}\\chamadas.txt" \
  timeout 120 env "${WINE_LOCALE[@]}" "$WINE_BIN" "$programa" -C "$(basename "$pasta")" \
  --parcial 'ÇÃO' --porta 1 --velocidade 9600 </dev/null >"$base/saida" 2>"$base/erros") || rc=$?
quadros=$(awk -F'\t' '$1 == "ECFWriteSerial" {print $3}' "$base/chamadas.txt" 2>/dev/null)
if [ "$rc" = 0 ] && [ "$quadros" = '*38|\xc7\xc3O 1252' ]; then
  echo "ok   -C and --parcial outside ASCII"
  exit 0
fi
echo "FAIL: status $rc (expected 0), frames [$quadros]"
echo "--- stdout"; cat "$base/saida"; echo "--- stderr"; cat "$base/erros"
exit 1
