#!/usr/bin/env bash
# Runs a Windows test program against the simulated printer: simulador-ecf (a host program) on
# a pseudo-terminal mapped as COM1 in the Wine prefix; the record file's Windows path in
# LEIAUTE_REGISTRO.
#   serial.sh SIMULADOR PROGRAMA.exe [args...]
set -euo pipefail
. "$(dirname "$0")/wine.sh"
simulador=$1
shift
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set: run this through ctest" >&2; exit 1; }
wine_usa_prefixo "$WINEPREFIX"

wine_pasta_de_trabalho
pasta=$WINE_PASTA

wine_simulador_em_com1 "$simulador" "$pasta"
export LEIAUTE_REGISTRO="Z:${pasta//\//\\}\\registro"
set +e
wine_executa "$@"
rc=$?
set -e
echo "--- simulator record"
cat "$pasta/registro" 2>/dev/null || true
exit "$rc"
