#!/usr/bin/env bash
# The real program in a real X server (Xvfb, xcb platform): it runs in a temporary folder
# with a small LEIAUTE.TXT, against the stand-in library in LIBRARY_DIR (LD_LIBRARY_PATH unset,
# so the program's private folder must lead there) and the simulated printer on a pseudo-terminal
# mapped to Com 1. The operator's clicks are xdotool's; the simulator's record is checked byte
# for byte, then that the program mapped LIBRARY_DIR/libQuorvel.so and no other copy. A second
# run under the desktop's GTK theme (QT_QPA_PLATFORMTHEME=gtk3) makes a total load. Screenshots
# of the window with a load finished (the bank label and the full bar showing) are left in
# OUTPUT_DIR: janela_real.png (Qt's default style) and janela_real_gtk3.png (GTK theme).
#
#   janela_real.sh LEIAUTE_CHEQUE SIMULADOR_ECF OUTPUT_DIR LIBRARY_DIR [--ld-library-path]
#                  [--ping PING_X]
#
# --ld-library-path: LIBRARY_DIR is put on LD_LIBRARY_PATH, which the program's lookup searches
# before its private folder (as a vendor's library would be).
# --ping PING_X: one more run, a total load of twelve lines to a slow printer (0.6 s a command)
# started with Return on the focused Enviar: in the middle of it the window answers the
# desktop's _NET_WM_PING (PING_X sends it), and the Return pressed again and the close asked for
# meanwhile (WM_DELETE_WINDOW, as a title bar's close button sends it) are not taken. Screenshots: janela_real_enter.png (Enviar focused) and
# janela_real_carga.png (mid-load).
#
# Every wait is a bounded poll on a condition; whatever it started is ended on exit.
set -euo pipefail
. "$(dirname "$0")/../support/simulador.sh"

programa=$1 simulador=$2 saida=$3 pasta_biblioteca=$4
shift 4
biblioteca=(env -u LD_LIBRARY_PATH)
ping_x=
while [ $# -gt 0 ]; do
  case $1 in
    --ld-library-path) biblioteca=(env "LD_LIBRARY_PATH=$pasta_biblioteca") ;;
    --ping) ping_x=$2; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
falha() {
  echo "FAIL: $*" >&2
  [ -n "${DISPLAY:-}" ] && import -window root "$saida/janela_real_falha.png" 2>/dev/null || true
  local f
  for f in "${tmp:-/nonexistent}"/prog*.out "${tmp:-/nonexistent}"/xvfb.log; do [ -s "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }; done
  exit 1
}
for f in "$programa" "$simulador"; do [ -x "$f" ] || falha "not built: $f"; done
[ -e "$pasta_biblioteca/libQuorvel.so" ] || falha "no libQuorvel.so in $pasta_biblioteca"
for c in Xvfb xdotool import; do command -v "$c" >/dev/null || falha "$c is not installed"; done

tmp=$(mktemp -d)
pids=()
limpa() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap limpa EXIT

# Runs "$@" until it succeeds, at most $1 tenths of a second.
espera() {
  local vezes=$1 i
  shift
  for ((i = 0; i < vezes; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# --- X server on a free display. -noreset: by default the server resets whenever its last
# client leaves (each xdotool call, the first program's end), and a program that connects
# during a reset fails to start.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
espera 100 test -s "$tmp/display" || falha "Xvfb did not start: $(cat "$tmp/xvfb.log")"
export DISPLAY=":$(head -n1 "$tmp/display")"

# --- simulated printer on a pty
simulador_inicia "$simulador" "$tmp/registro" || falha "the simulator did not start"
pids+=("$SIMULADOR_PID")
pty=$SIMULADOR_PTY

# --- the layout file: CR LF ends, a padded line, a byte above 0x7F and a backslash
mkdir "$tmp/pasta" "$tmp/vazia"
printf '001 ALTURA=12;LARGURA=80\r\n  237 NOME=Caf\xe9;X=3  \r\n341 A\\B\r\n' >"$tmp/pasta/LEIAUTE.TXT"

visiveis() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }
TITULO='Leiautes de Cheque$'  # the window and the boxes that bear the application's title

# Presses Return on the one visible window named $1 other than $2 (a modal box), and waits
# until it is gone.
fecha_caixa() {
  local nome=$1 exceto=${2:-} caixa=""
  acha() {
    caixa=$(visiveis "$nome" | grep -vx "${exceto:-none}" | head -n1)
    [ -n "$caixa" ]
  }
  espera 100 acha || falha "no message box named '$nome'"
  xdotool windowfocus "$caixa"
  xdotool key Return
  sumiu() { ! visiveis "$nome" | grep -qx "$caixa"; }
  espera 100 sumiu || falha "message box '$nome' did not close"
}

# A load's closing box: closed, then the load's end waited for: until the load is over (its log
# line is written after the box) the window takes no input, so the next click must not come
# before. antes_da_carga, called before the click that starts the load, counts the log's lines.
# The log is the test's own (XDG_STATE_HOME).
registro_cargas=${XDG_STATE_HOME:-$HOME/.local/state}/leiaute-cheque/cargas.jsonl
cargas() { [ -f "$registro_cargas" ] && wc -l <"$registro_cargas" || echo 0; }
antes_da_carga() { linhas_antes=$(cargas); }
fecha_carga() {
  fecha_caixa "$TITULO" "$janela"
  registrada() { [ "$(cargas)" -gt "$linhas_antes" ]; }
  espera 100 registrada || falha "the load wrote no line to $registro_cargas"
}

# Twips of the window's description to pixels of the client area.
px() { echo $(($1 / 15)); }
# Clicks at a point of the client area of window $janela.
clica() { xdotool mousemove --window "$janela" "$1" "$2" click 1; }
# An option button at its indicator (a click at the middle of a wide option hits nothing);
# arguments: the option's left, top and height in the client area, in twips.
clica_opcao() { clica $(($(px "$1") + 6)) $(($(px "$2") + $(px "$3") / 2)); }
# A button at its middle: left, top, width, height in twips.
clica_botao() { clica $(($(px "$1") + $(px "$3") / 2)) $(($(px "$2") + $(px "$4") / 2)); }

# --- run 1: a total and a partial load
(cd "$tmp/pasta" && exec "${biblioteca[@]}" QUORVEL_COM1="$pty" QT_QPA_PLATFORM=xcb \
  "$programa" >"$tmp/prog.out" 2>&1) &
prog=$!
pids+=($prog)

# The reminder comes before the window.
tem_lembrete() { [ -n "$(visiveis '^Leiaute de Cheque$')" ]; }
espera 150 tem_lembrete || falha "no reminder box"
[ -z "$(visiveis "$TITULO")" ] || falha "the window was shown before the reminder was closed"
import -window root "$saida/janela_real_lembrete.png"
fecha_caixa '^Leiaute de Cheque$'

tem_janela() { janela=$(visiveis "$TITULO" | head -n1); [ -n "$janela" ]; }
espera 100 tem_janela || falha "the window did not appear"

# Frame3 at 240,240; Frame4 at 240,960; Frame1 at 5520,240; Frame2 at 240,1800.
carga_total() {
  clica_opcao $((240 + 120)) $((240 + 240)) 195      # Com 1
  clica_opcao $((240 + 120)) $((960 + 240)) 195      # 9600
  clica_botao $((5520 + 240)) $((240 + 240)) 1455 375  # Abre Porta
  clica_opcao $((240 + 120)) $((1800 + 1200)) 495   # Carga Total
  antes_da_carga
  clica_botao $((240 + 1800)) $((1800 + 1200)) 1335 495  # Enviar
  fecha_carga                                        # Alteração Concluída !!!
}
carga_total

clica_opcao $((240 + 120)) $((1800 + 360)) 375     # Carga Parcial
clica_botao $((240 + 1560)) $((1800 + 360)) 1815 315  # the bank box's edit field
xdotool windowfocus "$janela"
xdotool type --delay 20 '237'
antes_da_carga
clica_botao $((240 + 1800)) $((1800 + 1200)) 1335 495  # Enviar
fecha_carga

import -window "$janela" "$saida/janela_real.png"

esperado=$(printf '%s\n' '*38|001 ALTURA=12;LARGURA=80' '*38|237 NOME=Caf\xe9;X=3' \
  '*38|341 A\x5cB' '*38|237 NOME=Caf\xe9;X=3')
quatro() { [ -f "$tmp/registro" ] && [ "$(wc -l <"$tmp/registro")" -ge 4 ]; }
espera 50 quatro || true
if [ "$(cat "$tmp/registro" 2>/dev/null)" != "$esperado" ]; then
  echo "expected record:" >&2; printf '%s\n' "$esperado" >&2
  echo "recorded:" >&2; cat "$tmp/registro" >&2 2>/dev/null || echo "(nothing)" >&2
  cat "$tmp/prog.out" >&2
  falha "the simulator's record differs"
fi
# The link went through the expected copy of the library, not one found elsewhere.
mapeada=$(awk '$6 ~ /\/libQuorvel\.so$/ {print $6}' "/proc/$prog/maps" | sort -u)
[ "$mapeada" = "$(realpath "$pasta_biblioteca/libQuorvel.so")" ] ||
  falha "the program mapped '${mapeada:-no libQuorvel.so}', not $pasta_biblioteca/libQuorvel.so"
kill "$prog"
wait "$prog" 2>/dev/null || true

# --- run 2: the desktop's GTK theme (its own palette and font), a total load
(cd "$tmp/pasta" && exec "${biblioteca[@]}" QUORVEL_COM1="$pty" QT_QPA_PLATFORM=xcb \
  QT_QPA_PLATFORMTHEME=gtk3 "$programa" >"$tmp/prog_gtk3.out" 2>&1) &
prog=$!
pids+=($prog)
fecha_caixa '^Leiaute de Cheque$'
espera 100 tem_janela || falha "the window did not appear under the GTK theme"
carga_total
import -window "$janela" "$saida/janela_real_gtk3.png"
grep -q '/libqgtk3\.so$' "/proc/$prog/maps" || falha "the GTK platform theme was not loaded"
sete() { [ "$(wc -l <"$tmp/registro")" -ge 7 ]; }
espera 50 sete || true
[ "$(tail -n +5 "$tmp/registro")" = "$(head -n 3 "$tmp/registro")" ] ||
  falha "the total load under the GTK theme sent other commands: $(cat "$tmp/registro")"
kill "$prog"
wait "$prog" 2>/dev/null || true

# --- run 4: a slow load, the window answering in its middle
if [ -n "$ping_x" ]; then
  [ -x "$ping_x" ] || falha "not built: $ping_x"
  simulador_inicia "$simulador" "$tmp/registro_lento" --delay 600 ||
    falha "the slow simulator did not start"
  pids+=("$SIMULADOR_PID")
  mkdir "$tmp/lenta"
  # Lines of about the 65 bytes that the bar counts for each, so that it moves line by line.
  for i in $(seq -w 1 12); do
    printf '0%s LINHA %s %s\r\n' "$i" "$i" 1234567890123456789012345678901234567890123456789012345
  done >"$tmp/lenta/LEIAUTE.TXT"
  (cd "$tmp/lenta" && exec "${biblioteca[@]}" QUORVEL_COM2="$SIMULADOR_PTY" QT_QPA_PLATFORM=xcb \
    "$programa" >"$tmp/prog_lento.out" 2>&1) &
  prog=$!
  pids+=($prog)
  fecha_caixa '^Leiaute de Cheque$'
  espera 100 tem_janela || falha "the window did not appear for the slow load"
  clica_opcao $((240 + 1080)) $((240 + 240)) 195        # Com 2
  clica_opcao $((240 + 120)) $((960 + 240)) 195         # 9600
  clica_botao $((5520 + 240)) $((240 + 240)) 1455 375   # Abre Porta
  clica_opcao $((240 + 120)) $((1800 + 1200)) 495       # Carga Total, which takes the focus
  xdotool windowfocus "$janela"
  xdotool key Tab                                       # the bank box is disabled: Enviar
  import -window "$janela" "$saida/janela_real_enter.png"
  antes_da_carga
  xdotool key Return
  linhas() { [ -f "$tmp/registro_lento" ] && wc -l <"$tmp/registro_lento" || echo 0; }
  comecou() { [ "$(linhas)" -ge 1 ]; }
  espera 300 comecou || falha "Return on the focused Enviar did not start the load"
  ms=$("$ping_x" "$janela") || falha "the window did not answer _NET_WM_PING during the load"
  feitas=$(linhas)
  [ "$feitas" -lt 12 ] && [ -z "$(visiveis "$TITULO" | grep -vx "$janela")" ] ||
    falha "_NET_WM_PING was answered only after the load ($feitas of 12 commands)"
  echo "janela_real: _NET_WM_PING answered in $ms ms, mid-load ($feitas of 12 commands sent)"
  # The picture a little further on, with the bar moved (whatever the load has reached then).
  quatro_feitas() { [ "$(linhas)" -ge 4 ]; }
  espera 100 quatro_feitas || true
  import -window "$janela" "$saida/janela_real_carga.png"
  xdotool key Return                                    # not taken: no second load
  "$ping_x" --fecha "$janela" ||                        # refused while the load runs
    falha "WM_DELETE_WINDOW could not be sent" 
  fecha_carga                                           # Alteração Concluída !!!
  kill -0 "$prog" 2>/dev/null || falha "the close asked for during the load was taken"
  # Whatever was taken from the input given mid-load would have run by the time this answers.
  "$ping_x" "$janela" >/dev/null || falha "no answer after the load"
  [ -z "$(visiveis "$TITULO" | grep -vx "$janela")" ] && [ "$(linhas)" -eq 12 ] ||
    falha "the input given during the load was taken: $(linhas) commands sent"
  kill "$prog"
  wait "$prog" 2>/dev/null || true
fi

# --- run 3: no LEIAUTE.TXT: the failure is reported and the program ends with status 1
# before its window is shown.
(cd "$tmp/vazia" && exec "${biblioteca[@]}" QT_QPA_PLATFORM=xcb "$programa" \
  >"$tmp/prog2.out" 2>&1) &
prog=$!
pids+=($prog)
fecha_caixa "$TITULO"
terminou() { ! kill -0 "$prog" 2>/dev/null; }
espera 100 terminou || falha "the program did not end after the start-up failure"
status=0
wait "$prog" || status=$?
[ "$status" -eq 1 ] || falha "start-up failure ended with status $status, not 1"

echo "janela_real: 1 passed, 0 failed"
