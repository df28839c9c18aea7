#!/usr/bin/env bash
# The Windows tests' fixture: "cria LINK" makes a fresh Wine prefix in a new temporary folder and
# points LINK (the path the tests use as WINEPREFIX) at it; "remove LINK" removes both.
set -euo pipefail
. "$(dirname "$0")/wine.sh"
link=$2
case $1 in
  cria)
    if [ -L "$link" ]; then wine_remove_prefixo "$(readlink "$link")"; fi
    rm -f "$link"
    pasta=$(mktemp -d "${TMPDIR:-/tmp}/leiaute-wine.XXXXXX")
    ln -s "$pasta" "$link"
    inicio=$(date +%s%N)
    wine_cria_prefixo "$pasta"
    echo "Wine prefix made in $pasta in $(( ($(date +%s%N) - inicio) / 1000000 )) ms"
    ;;
  remove)
    if [ -L "$link" ]; then wine_remove_prefixo "$(readlink "$link")"; fi
    rm -f "$link"
    ;;
  *)
    echo "usage: prefixo.sh cria|remove LINK" >&2
    exit 2
    ;;
esac
