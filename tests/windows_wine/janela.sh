#!/usr/bin/env bash
# The Win32 window under Wine on a display of its own (Xvfb), in a Wine virtual desktop (which
# draws the title bar that no window manager draws here), at a DPI set through the prefix's
# registry: for each case the driver piloto_form1.exe starts leiaute-cheque.exe in a folder of
# its own and works it from outside. The cases share the display and one warm wineserver (a
# Wine start costs seconds). Screenshots go into SAIDA as PNG (janela-CASO-DPI.png; the ponta
# case also janela-ponta-enter-DPI.png, Enviar focused, and janela-ponta-meio-DPI.png, mid-load).
#   janela.sh DPI PILOTO TABELA PROGRAMA FAKE ESTAND SIMULADOR SAIDA CASO...
#   TABELA: the window's table of controls (tests/window/controles.tsv), read by the driver
#   CASO: disposicao, tratadores, sem_leiaute, sem_escrita, setas, sem_biblioteca, nao_biblioteca
#   or ponta
#   FAKE / ESTAND: the recording fake Quorvel.dll / the stand-in, put beside the program
set -euo pipefail
. "$(dirname "$0")/wine.sh"
dpi=$1
piloto=$2
tabela=$3
programa=$4
fake=$5
estand=$6
simulador=$7
saida=$8
casos=("${@:9}")
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set: run this through ctest" >&2; exit 1; }
[ "${#casos[@]}" -gt 0 ] || { echo "no case given" >&2; exit 2; }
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

# The slow printer on COM1 for the end-to-end case, first: mapping a port restarts the server.
# Eight lines of about 65 bytes (the load's estimate of a line), 0.8 s a command, so that a
# driver starved of CPU still sees each: the bar takes eight positions. The record writes the
# 8-bit byte as \xe7.
linha() { printf '0%s LINHA %s \xe7 %s' "$1" "$1" 123456789012345678901234567890123456789012345; }
if [[ " ${casos[*]} " == *" ponta "* ]]; then
  { linha 02; echo; for i in $(seq -f '%02g' 1 8); do linha "$i"; echo; done; } |
    LC_ALL=C sed 's/^/*38|/; s/\xe7/\\xe7/' >"$pasta/esperado"
  wine_simulador_em_com1 "$simulador" "$pasta" --delay 800
fi

wine_inicia_servidor
# One import for the three keys: every Wine start costs a second or more.
printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
  '[HKEY_CURRENT_USER\Software\Wine\Explorer]' '"Desktop"="Default"' '' \
  '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]' '"Default"="1024x768"' '' \
  '[HKEY_CURRENT_USER\Control Panel\Desktop]' "\"LogPixels\"=dword:$(printf %08x "$dpi")" '' \
  >"$pasta/janela.reg"
timeout 60 env "${WINE_LOCALE[@]}" "$WINE_BIN" reg import "$(janela_w "$pasta/janela.reg")" \
  </dev/null >"$pasta/reg.log" 2>&1 || { cat "$pasta/reg.log" >&2; echo "reg import failed" >&2; exit 1; }

rc=0
for caso in "${casos[@]}"; do
  echo "=== $caso at $dpi DPI"
  p=$pasta/$caso
  mkdir -p "$p/programa" "$p/trabalho"
  cp "$programa" "$p/programa/"
  cp "$fake" "$p/programa/Quorvel.dll"
  printf '001 AAA\r\n  002 BBB  \r\n001 CCC\r\n\r\nABC DDD' >"$p/trabalho/LEIAUTE.TXT"
  export FAKE_QUORVEL_REGISTRO="$(janela_w "$p/trabalho/chamadas.txt")"
  unset FAKE_QUORVEL_RESULTADOS
  case $caso in
    disposicao) args=(disposicao "$dpi" "$(janela_w "$p/tela.bmp")") ;;
    tratadores)
      # The first open is refused, the next ones succeed.
      export FAKE_QUORVEL_RESULTADOS="ECFOpenSerial=-3"
      args=(tratadores "$FAKE_QUORVEL_REGISTRO")
      ;;
    sem_leiaute)
      rm "$p/trabalho/LEIAUTE.TXT"
      args=(sem_leiaute "$(janela_w "$p/trabalho")")
      ;;
    sem_escrita)
      # The fake's build without ECFWriteSerial, beside the complete one.
      cp "$(dirname "$fake")/../sem_write/Quorvel.dll" "$p/programa/Quorvel.dll"
      args=(sem_escrita "$(janela_w "$p/tela.bmp")")
      ;;
    setas) args=(setas) ;;
    sem_biblioteca)
      rm "$p/programa/Quorvel.dll"
      args=(biblioteca "Coloque a Quorvel.dll na pasta do programa, ao lado de $(basename "$programa") ($(janela_w "$p/programa"))." "$(janela_w "$p/tela.bmp")")
      ;;
    nao_biblioteca)
      echo 'not a library' >"$p/programa/Quorvel.dll"
      args=(biblioteca "$(janela_w "$p/programa/Quorvel.dll"): não é uma biblioteca do Windows (código 193: " "$(janela_w "$p/tela.bmp")")
      ;;
    ponta)
      cp "$estand" "$p/programa/Quorvel.dll"
      for i in $(seq -f '%02g' 1 8); do linha "$i"; printf '\r\n'; done >"$p/trabalho/LEIAUTE.TXT"
      args=(ponta "$(janela_w "$p/tela.bmp")")
      ;;
    *) echo "unknown case $caso" >&2; exit 2 ;;
  esac

  inicio=$(date +%s%N)
  rc_caso=0
  (cd "$p/trabalho" && timeout 240 env "${WINE_LOCALE[@]}" "$WINE_BIN" "$piloto" "${args[0]}" \
    "$(janela_w "$tabela")" "$(janela_w "$p/programa/$(basename "$programa")")" "${args[@]:1}" </dev/null \
    >"$p/piloto.txt" 2>&1) || rc_caso=$?
  tr -d '\r' <"$p/piloto.txt"
  echo "--- driver status $rc_caso, $(( ($(date +%s%N) - inicio) / 1000000 )) ms"
  # tela.bmp, and in the end-to-end case tela-enter.bmp (Enviar focused, before Enter) and
  # tela-meio.bmp (mid-load).
  for bmp in "$p"/tela*.bmp; do
    [ -f "$bmp" ] || continue
    nome=$(basename "$bmp" .bmp)
    png=$saida/janela-$caso${nome#tela}-$dpi.png
    convert "$bmp" "$png"
    echo "screenshot: $png"
  done
  if [ "$caso" = ponta ]; then
    echo "--- simulator record"
    cat "$pasta/registro" 2>/dev/null || true
    cmp "$pasta/esperado" "$pasta/registro" || { echo "FAILED: the record differs" >&2; rc_caso=1; }
  fi
  [ "$rc_caso" = 0 ] || rc=1
done
exit "$rc"
