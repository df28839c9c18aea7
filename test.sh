#!/usr/bin/env bash
# Builds the program in both presets (default, and asan: AddressSanitizer + UBSan) and runs
# the tests of each (the asan preset leaves out the checks of files, scripts and packages, which
# a sanitizer cannot strengthen), then the Windows cross builds (the 64-bit one's tests under
# Wine), the static analysis and a short fuzzing run. Exits non-zero on any failure.
#
# The Wine tests mostly wait (on Wine, the window, the simulated printer), so they run in the
# background while the machine builds and analyses; what needs the processor meanwhile runs at a
# lower priority, so that their waits stay short.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/dependencias.sh

jobs=$(nproc)
# Each stage prints the seconds since the start, so that a slow one shows in the log.
inicio_etapa=-1
etapa() {
  [ "$inicio_etapa" -ge 0 ] && echo "=== (the stage before took $((SECONDS - inicio_etapa)) s)"
  inicio_etapa=$SECONDS
  echo "=== $* (at ${SECONDS} s)"
}

# A stage of its own: on a new machine the installs take minutes that no build should be blamed for.
etapa "Debian packages"
instala_pacotes "${PACOTES_BUILD[@]}" "${PACOTES_PACOTE[@]}" "${PACOTES_TESTE[@]}" "${PACOTES_FUZZ[@]}" \
  "${PACOTES_ANALISE[@]}" "${PACOTES_WINDOWS[@]}"
# ccache hashes paths relative to the checkout, so that another clone reuses what one compiled.
export CCACHE_BASEDIR="$PWD"
# constroi [--baixa] PRESET: configures and builds; --baixa at a lower priority.
constroi() {
  local antes=()
  [ "$1" = --baixa ] && { antes=(nice -n 10); shift; }
  cmake --preset "$1" >/dev/null
  "${antes[@]}" cmake --build --preset "$1" -j "$jobs"
}

etapa "preset default: build"
constroi default
etapa "preset default: tests"
ctest --preset default -j "$jobs"

# The Windows tests use the default build's simulator, so they start after it.
etapa "preset windows-x64: build"
constroi windows-x64
etapa "preset windows-x64: tests under Wine, in the background"
mkdir -p build
wine_log=build/windows-x64-ctest.log
ctest --preset windows-x64 >"$wine_log" 2>&1 &
wine_pid=$!
# Whatever ends this script ends the Wine tests too.
trap 'kill "$wine_pid" 2>/dev/null || true' EXIT

etapa "preset asan: build"
constroi --baixa asan
etapa "preset windows-x86: build and inspection"
constroi --baixa windows-x86
nice -n 10 ctest --preset windows-x86
etapa "static analysis"
nice -n 10 scripts/analise.sh
etapa "fuzzing, a short fixed time for each target"
nice -n 10 scripts/fuzz.sh 20

etapa "preset windows-x64: waiting for the tests under Wine"
wine_status=0
wait "$wine_pid" || wine_status=$?
trap - EXIT
cat "$wine_log"
[ "$wine_status" -eq 0 ] || { echo "The Windows tests failed (status $wine_status)"; exit 1; }

# The sanitized tests run alone: their timing is the program's, not a busy machine's.
etapa "preset asan: tests"
ctest --preset asan -j "$jobs"
etapa "done"
echo "All tests passed in both presets and under Wine; static analysis and fuzzing found nothing (${SECONDS} s)."
