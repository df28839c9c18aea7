#!/usr/bin/env bash
# The progress line in a real terminal: a load of 40 lines through the stand-in to the simulated
# printer, run in a tmux pane of 40 columns, then in one of 60 narrowed to 24 during the load,
# then stopped with Ctrl+C. The pane is captured (and printed): the progress line never wraps,
# it shows the bank and "N de 40", and a resize redraws it to the new width at once.
#   progresso_tmux.sh LEIAUTE_CHEQUE SIMULADOR_ECF
set -euo pipefail
. "$(dirname "$0")/../support/simulador.sh"
programa=$1
simulador=$2
pasta=$(mktemp -d)
socket=$pasta/tmux
pids=()
limpa() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  simulador_para "${pids[@]}"
  rm -rf "$pasta"
}
trap limpa EXIT
export LC_ALL=C.UTF-8 # wc -L counts columns, not bytes

for i in $(seq 1 40); do printf '%03d LEIAUTE DO BANCO %d\r\n' $((100 + i)) "$i"; done \
  >"$pasta/LEIAUTE.TXT"

falhas=0
falha() {
  echo "FAIL: $*"
  falhas=$((falhas + 1))
}

# Runs the load in a fresh detached pane of $1 x 12 against a simulator started with the rest
# of the arguments; the program's status lands in $pasta/status.
inicia() {
  local largura=$1
  shift
  simulador_inicia "$simulador" "$pasta/registro" "$@"
  pids+=("$SIMULADOR_PID")
  rm -f "$pasta/status"
  cat >"$pasta/roda.sh" <<EOF
cd '$pasta'
QUORVEL_COM1='$SIMULADOR_PTY' XDG_STATE_HOME='$pasta/estado' '$programa' --total --porta 1 --velocidade 9600
echo \$? >'$pasta/status'
tmux -S '$socket' wait-for -S fim
exec sleep 600
EOF
  tmux -S "$socket" -f /dev/null new-session -d -s carga -x "$largura" -y 12 "bash '$pasta/roda.sh'"
}

# Waits at most 60 s for the load's end.
espera_fim() {
  timeout 60 tmux -S "$socket" wait-for fim || falha "the load did not end within 60 s"
}

# Waits at most 30 s until the pane shows $1 (a grep pattern).
espera_ver() {
  local limite=$((SECONDS + 30))
  until tmux -S "$socket" capture-pane -p -t carga | grep -q -- "$1"; do
    [ $SECONDS -lt $limite ] || { falha "the pane never showed '$1'"; return; }
    sleep 0.1 # polls the pane; the deadline above bounds the wait
  done
}

captura() {
  tmux -S "$socket" capture-pane -p -t carga
}

# No row of the pane is a wrapped part of a longer line, and none reaches column $1. The rows
# as they stand and joined where tmux wrapped them are compared at one moment: a load still
# running may redraw its line between two captures, so the pair is taken again until the pane
# held still around the joined capture.
sem_quebra() {
  local largura=$1 juntas separadas depois vezes=0
  while :; do
    separadas=$(captura)
    juntas=$(tmux -S "$socket" capture-pane -p -J -t carga)
    depois=$(captura)
    [ "$depois" != "$separadas" ] || break
    vezes=$((vezes + 1))
    [ $vezes -lt 50 ] || { falha "the pane never held still for two captures"; return; }
  done
  [ "$juntas" = "$separadas" ] || falha "a line wrapped in the $largura-column pane"
  local maior
  maior=$(printf '%s\n' "$separadas" | wc -L)
  [ "$maior" -lt "$largura" ] || falha "a row of $maior columns in a $largura-column pane"
}

termina() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  simulador_para "${pids[@]}"
  pids=()
}

echo "=== 40 columns"
inicia 40 --delay 20
espera_fim
captura | sed 's/^/| /'
sem_quebra 40
captura | grep -qx 'Alteração do Banco: 140  40 de 40' || falha "no 'Alteração do Banco: 140  40 de 40'"
captura | grep -qx 'Alteração Concluída !!!' || falha "no end message"
[ "$(cat "$pasta/status")" = 0 ] || falha "status $(cat "$pasta/status")"
[ "$(wc -l <"$pasta/registro")" = 40 ] || falha "the printer got $(wc -l <"$pasta/registro") lines"
termina

echo "=== 60 columns, narrowed to 24 during the load"
rm -f "$pasta/registro"
# Slow enough that the redraw after the resize comes before the next command's.
inicia 60 --delay 400
espera_ver ' de 40$'
captura | head -n1 | sed 's/^/| /'
tmux -S "$socket" resize-window -t carga -x 24 -y 12
espera_ver '…  [0-9]* de 40$'
captura | head -n1 | sed 's/^/| /'
sem_quebra 24
termina

echo "=== Ctrl+C in 40 columns"
rm -f "$pasta/registro"
inicia 40 --delay 400
espera_ver ' de 40$'
tmux -S "$socket" send-keys -t carga C-c
espera_fim
tmux -S "$socket" capture-pane -p -J -t carga | sed 's/^/| /'
juntas=$(tmux -S "$socket" capture-pane -p -J -t carga)
grep -q 'pedido de parada recebido: a carga para depois do comando em curso' <<<"$juntas" ||
  falha "no notice of the stop"
grep -q 'Carga interrompida pelo operador depois de [0-9]* de 40 comandos: o ECF ficou com parte dos leiautes' \
  <<<"$juntas" || falha "no end message of the stop"
[ "$(cat "$pasta/status")" = 130 ] || falha "status $(cat "$pasta/status") after Ctrl+C"
termina

[ "$falhas" = 0 ] && echo "The progress line kept to the pane."
[ "$falhas" = 0 ]
