#!/usr/bin/env bash
# The cross build's test runner: runs a Windows program under Wine in the prefix that the test
# fixture made (WINEPREFIX, set by the test), and gives its exit status.
set -euo pipefail
. "$(dirname "$0")/wine.sh"
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set: run this through ctest" >&2; exit 1; }
wine_usa_prefixo "$WINEPREFIX"
wine_executa "$@"
