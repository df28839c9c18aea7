#!/usr/bin/env bash
# Builds and starts the program.
#
#   ./run.sh                 against the simulated printer: Com 1 is a pseudo-terminal served
#                            by simulador-ecf, in a demo folder (build/demo) with a sample
#                            LEIAUTE.TXT of made-up layouts
#   ./run.sh --port DEVICE   against a real printer: Com 1 is DEVICE (e.g. /dev/ttyUSB0), in
#                            the current folder, whose LEIAUTE.TXT is loaded
#
# The printer-link library is the stand-in built into build/default/lib/leiaute-cheque, unless
# LD_LIBRARY_PATH names a folder holding another libQuorvel.so (a vendor's own), which is then
# used instead.
set -euo pipefail

raiz=$(cd "$(dirname "$0")" && pwd)
porta=""
case "${1:-}" in
  "") ;;
  --port)
    [ -n "${2:-}" ] || { echo "uso: $0 [--port DISPOSITIVO]" >&2; exit 2; }
    porta=$2
    ;;
  *) echo "uso: $0 [--port DISPOSITIVO]" >&2; exit 2 ;;
esac

. "$raiz/scripts/dependencias.sh"
instala_pacotes "${PACOTES_BUILD[@]}"
# Only what is run here: the program, the stand-in library and the simulated printer
# (./test.sh builds everything).
(cd "$raiz" && cmake --preset default &&
  cmake --build --preset default --target leiaute-cheque quorvel simulador-ecf)
bin="$raiz/build/default/bin"

if [ -n "$porta" ]; then
  [ -e "$porta" ] || echo "aviso: $porta não existe" >&2
  QUORVEL_COM1="$porta" exec "$bin/leiaute-cheque"
fi

demo="$raiz/build/demo"
mkdir -p "$demo"
# Made-up layouts: bank code, then field positions (line;column) of the cheque's printing.
printf '%s\r\n' \
  '001 VALOR=02;58 EXTENSO1=05;10 EXTENSO2=07;02 FAVORECIDO=09;02 CIDADE=11;30 DATA=11;52' \
  '033 VALOR=01;60 EXTENSO1=04;12 EXTENSO2=06;02 FAVORECIDO=08;04 CIDADE=10;34 DATA=10;55' \
  '104 VALOR=03;56 EXTENSO1=06;08 EXTENSO2=08;02 FAVORECIDO=10;02 CIDADE=12;28 DATA=12;50' \
  '237 VALOR=02;61 EXTENSO1=05;14 EXTENSO2=07;03 FAVORECIDO=09;03 CIDADE=11;31 DATA=11;53' \
  '341 VALOR=02;59 EXTENSO1=05;11 EXTENSO2=07;02 FAVORECIDO=09;02 CIDADE=11;29 DATA=11;51' \
  >"$demo/LEIAUTE.TXT"

. "$raiz/tests/support/simulador.sh"
SIMULADOR_PID=
trap 'simulador_para $SIMULADOR_PID' EXIT
simulador_inicia "$bin/simulador-ecf" "$demo/registro.txt"
pty=$SIMULADOR_PTY
echo "Impressora simulada em $pty (Com 1); comandos recebidos em $demo/registro.txt"
cd "$demo"
QUORVEL_COM1="$pty" "$bin/leiaute-cheque"
