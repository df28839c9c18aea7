#!/usr/bin/env bash
# The Win32 window under Wine on a display of its own (Xvfb), in a Wine virtual desktop (which
# draws the title bar that no window manager draws here), at a DPI set through the prefix's
# registry: the driver piloto_form1.exe starts leiaute-cheque.exe in a folder of its own and
# works it from outside. Screenshots go into SAIDA as PNG.
#   janela.sh CASO PILOTO PROGRAMA FAKE ESTAND SIMULADOR SAIDA
#   CASO: disposicao-96, disposicao-144, tratadores, sem_leiaute or ponta
#   FAKE / ESTAND: the recording fake Quorvel.dll / the stand-in, put beside the program
set -euo pipefail
. "$(dirname "$0")/wine.sh"
caso=$1
piloto=$2
programa=$3
fake=$4
estand=$5
simulador=$6
saida=$7
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set: run this through ctest" >&2; exit 1; }
wine_usa_prefixo "$WINEPREFIX"

wine_pasta_de_trabalho
pasta=$WINE_PASTA
XVFB_PID=
janela_termina() {
  # The program, the desktop and the services go with the server; the next test starts afresh.
  wine_para_servidor
  if [ -n "$XVFB_PID" ]; then
    kill -TERM "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  wine_termina
}
trap janela_termina EXIT
janela_w() { echo "Z:${1//\//\\}"; }

# A display of its own: Xvfb picks a free number and writes it to the file.
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$pasta/display" 2>"$pasta/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$pasta/display" ] && break; sleep 0.1; done
[ -s "$pasta/display" ] || { cat "$pasta/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$pasta/display")"

dpi=96
[ "$caso" = disposicao-144 ] && dpi=144
wine_inicia_servidor
# One import for the three keys: every Wine start costs a second or more.
printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
  '[HKEY_CURRENT_USER\Software\Wine\Explorer]' '"Desktop"="Default"' '' \
  '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]' '"Default"="1024x768"' '' \
  '[HKEY_CURRENT_USER\Control Panel\Desktop]' "\"LogPixels\"=dword:$(printf %08x "$dpi")" '' \
  >"$pasta/janela.reg"
timeout 60 env "${WINE_LOCALE[@]}" "$WINE_BIN" reg import "$(janela_w "$pasta/janela.reg")" \
  </dev/null >"$pasta/reg.log" 2>&1 || { cat "$pasta/reg.log" >&2; echo "reg import failed" >&2; exit 1; }

mkdir "$pasta/programa" "$pasta/trabalho"
cp "$programa" "$pasta/programa/"
printf '001 AAA\r\n  002 BBB  \r\n001 CCC\r\n\r\nABC DDD' >"$pasta/trabalho/LEIAUTE.TXT"
registro_fake="$pasta/trabalho/chamadas.txt"
export FAKE_QUORVEL_REGISTRO="$(janela_w "$registro_fake")"
args=()
case $caso in
  disposicao-96 | disposicao-144)
    cp "$fake" "$pasta/programa/Quorvel.dll"
    args=(disposicao "$dpi" "$(janela_w "$pasta/tela.bmp")")
    ;;
  tratadores)
    cp "$fake" "$pasta/programa/Quorvel.dll"
    # The first open is refused, the next ones succeed.
    export FAKE_QUORVEL_RESULTADOS="ECFOpenSerial=-3"
    args=(tratadores "$FAKE_QUORVEL_REGISTRO")
    ;;
  sem_leiaute)
    cp "$fake" "$pasta/programa/Quorvel.dll"
    rm "$pasta/trabalho/LEIAUTE.TXT"
    args=(sem_leiaute)
    ;;
  ponta)
    cp "$estand" "$pasta/programa/Quorvel.dll"
    # Eight lines of about 65 bytes (the load's estimate of a line), a slow printer (0.8 s a
    # command, so that a driver starved of CPU still sees each): the bar takes eight positions.
    # The record writes the 8-bit byte as \xe7.
    linha() { printf '0%s LINHA %s \xe7 %s' "$1" "$1" 123456789012345678901234567890123456789012345; }
    for i in $(seq -f '%02g' 1 8); do linha "$i"; printf '\r\n'; done >"$pasta/trabalho/LEIAUTE.TXT"
    { linha 02; echo; for i in $(seq -f '%02g' 1 8); do linha "$i"; echo; done; } |
      LC_ALL=C sed 's/^/*38|/; s/\xe7/\\xe7/' >"$pasta/esperado"
    wine_simulador_em_com1 "$simulador" "$pasta" --delay 800
    wine_inicia_servidor
    args=(ponta "$(janela_w "$pasta/tela.bmp")")
    ;;
  *) echo "unknown case $caso" >&2; exit 2 ;;
esac

inicio=$(date +%s%N)
rc=0
(cd "$pasta/trabalho" && timeout 240 env "${WINE_LOCALE[@]}" "$WINE_BIN" "$piloto" "${args[0]}" \
  "$(janela_w "$pasta/programa/$(basename "$programa")")" "${args[@]:1}" </dev/null \
  >"$pasta/piloto.txt" 2>&1) || rc=$?
tr -d '\r' <"$pasta/piloto.txt"
echo "--- driver status $rc, $(( ($(date +%s%N) - inicio) / 1000000 )) ms"
if [ -f "$pasta/tela.bmp" ]; then
  convert "$pasta/tela.bmp" "$saida/janela-$caso.png"
  echo "screenshot: $saida/janela-$caso.png"
fi
if [ "$caso" = ponta ]; then
  echo "--- simulator record"
  cat "$pasta/registro" 2>/dev/null || true
  cmp "$pasta/esperado" "$pasta/registro" || { echo "FAILED: the record differs" >&2; rc=1; }
fi
exit "$rc"
