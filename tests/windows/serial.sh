#!/usr/bin/env bash
# Runs a Windows test program against the simulated printer: simulador-ecf (a host program) on
# a pseudo-terminal mapped as COM1 in the Wine prefix; the record file's Windows path in
# LEIAUTE_REGISTRO.
#   serial.sh SIMULADOR PROGRAMA.exe [args...]
set -euo pipefail
. "$(dirname "$0")/wine.sh"
simulador=$1
shift
[ -x "$simulador" ] || { echo "simulador-ecf not found at $simulador (build the default preset)" >&2; exit 1; }
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set: run this through ctest" >&2; exit 1; }
wine_usa_prefixo "$WINEPREFIX"

pasta=$(mktemp -d)
pid=
termina() {
  if [ -n "$pid" ]; then kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$pasta"
}
trap termina EXIT

mkfifo "$pasta/saida"
"$simulador" --pty --record "$pasta/registro" >"$pasta/saida" &
pid=$!
exec 3<"$pasta/saida"
IFS= read -r -t 10 -u 3 linha || { echo "simulador-ecf gave no pty path" >&2; exit 1; }
pty=$(grep -o '/dev/pts/[0-9]*' <<<"$linha") || { echo "not a pty path: $linha" >&2; exit 1; }

wine_mapeia_com 1 "$pty"
export LEIAUTE_REGISTRO="Z:${pasta//\//\\}\\registro"
set +e
wine_executa "$@"
rc=$?
set -e
echo "--- simulator record"
cat "$pasta/registro" 2>/dev/null || true
exit "$rc"
