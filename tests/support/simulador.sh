# shellcheck shell=bash
# Sourced by run.sh and the shell tests: the simulated printer on a pseudo-terminal.
#
#   . tests/support/simulador.sh
#   simulador_inicia SIMULADOR_ECF REGISTRO [OPTIONS...]   # sets SIMULADOR_PID, SIMULADOR_PTY
#   simulador_para PID...                                  # SIGTERM to each, then waits for it
#
# Call simulador_inicia directly, not in $(...): the caller needs the pid to stop the simulator.

# Starts SIMULADOR_ECF --pty --record REGISTRO [OPTIONS...] and reads the pty's path from the
# first line of its output, waiting at most 10 s; when no pty comes, stops the simulator and
# fails with a message.
simulador_inicia() {
  local programa=$1 registro=$2 saida linha=
  shift 2
  [ -x "$programa" ] || { echo "simulador-ecf não encontrado em $programa" >&2; return 1; }
  exec {saida}< <(exec "$programa" --pty --record "$registro" "$@")
  SIMULADOR_PID=$!
  IFS= read -r -t 10 -u "$saida" linha || true
  # The path is all it writes there.
  exec {saida}<&-
  if [ ! -c "$linha" ]; then
    echo "simulador-ecf não informou o pseudo-terminal (\"$linha\")" >&2
    simulador_para "$SIMULADOR_PID"
    return 1
  fi
  # shellcheck disable=SC2034 # read by the caller
  SIMULADOR_PTY=$linha
}

simulador_para() {
  local p
  for p in "$@"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "$@"; do wait "$p" 2>/dev/null || true; done
}
