#!/usr/bin/env bash
# End to end under Wine: leiaute-cheque.exe --total -> the stand-in Quorvel.dll beside it ->
# COM1 -> a pseudo-terminal served by simulador-ecf (a host program). The simulator's record
# must hold one line per line of LEIAUTE.TXT, "*38|" and the line's bytes, in order; the load
# log's line names COM1 and the file's SHA-256. Then COM2, mapped to a device that is not there,
# fails with a message that names it and says what to do (the stand-in's QuorvelUltimaAbertura),
# and is logged.
#   ponta_a_ponta.sh SIMULADOR PASTA   (PASTA holds leiaute-cheque.exe and the stand-in)
set -euo pipefail
. "$(dirname "$0")/wine.sh"
simulador=$1
programa=$2/leiaute-cheque.exe
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set: run this through ctest" >&2; exit 1; }
wine_usa_prefixo "$WINEPREFIX"

wine_pasta_de_trabalho
pasta=$WINE_PASTA
# A Brazilian Windows's code pages: the output, redirected here, is read as code page 850.
wine_locale_pt "$pasta"

# Padded, blank and 8-bit lines (windows-1252 bytes: C with cedilla, a with tilde); the blank
# line is sent on purpose, past the check that would refuse it (--forca).
printf '001 AAA\r\n  237 V\xc7\xe3O  \r\n\r\n999 ZZZ|1|2' >"$pasta/LEIAUTE.TXT"
printf '%s\n' '*38|001 AAA' '*38|237 V\xc7\xe3O' '*38|' '*38|999 ZZZ|1|2' >"$pasta/esperado"

wine_simulador_em_com1 "$simulador" "$pasta"
wine_inicia_servidor

rc=0
(cd "$pasta" && timeout 120 env "${WINE_LOCALE_PT[@]}" "$WINE_BIN" "$programa" --total --forca \
  --porta 1 --velocidade 9600 </dev/null >"$pasta/stdout.850" 2>"$pasta/stderr.850") || rc=$?
wine_de_850 "$pasta/stdout.850" >"$pasta/stdout"
wine_de_850 "$pasta/stderr.850" >"$pasta/stderr"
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

log=$(ls "$WINEPREFIX"/drive_c/users/*/AppData/Local/leiaute-cheque/cargas.jsonl | head -n1)
linha=$(tail -n1 "$log")
echo "--- load log's last line: $linha"
soma=$(sha256sum "$pasta/LEIAUTE.TXT" | cut -d' ' -f1)
grep -qF '"dispositivo":"COM1"' <<<"$linha" || { echo "the log does not name COM1" >&2; exit 1; }
grep -qF "\"sha256\":\"$soma\"" <<<"$linha" || { echo "the log's sha256 is not $soma" >&2; exit 1; }
grep -Eq '"inicio":"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}"' <<<"$linha" ||
  { echo "the log's inicio is not local time with its offset" >&2; exit 1; }

wine_mapeia_com 2 "$pasta/nao-existe"
wine_inicia_servidor
rc=0
(cd "$pasta" && timeout 120 env "${WINE_LOCALE_PT[@]}" "$WINE_BIN" "$programa" --total --forca \
  --porta 2 --velocidade 9600 </dev/null >"$pasta/stdout.850" 2>"$pasta/stderr.850") || rc=$?
wine_de_850 "$pasta/stderr.850" >"$pasta/stderr"
echo "--- COM2 to no device: status $rc; standard error:"
cat "$pasta/stderr"
[ "$rc" = 1 ] || { echo "expected status 1" >&2; exit 1; }
# Wine opens the mapping and then finds no serial port behind it; Windows would find no COM2:
# either way the message names COM2 and the Device Manager.
grep -qF 'ECFOpenSerial devolveu -' "$pasta/stderr" && grep -qF 'COM2 ' "$pasta/stderr" &&
  grep -qF 'Gerenciador de Dispositivos' "$pasta/stderr" ||
  { echo "the message does not name COM2 and what to do" >&2; exit 1; }
grep -qF '"dispositivo":"COM2"' <(tail -n1 "$log") || { echo "the failed open is not logged" >&2; exit 1; }
echo "the failed open names COM2, says what to do and is logged"
