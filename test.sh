#!/usr/bin/env bash
# Builds the program in both presets (default, and asan: AddressSanitizer + UBSan) and runs
# every test in each, then the Windows cross builds (their tests under Wine), the static
# analysis and a short fuzzing run. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/dependencias.sh
instala_pacotes "${PACOTES_BUILD[@]}" "${PACOTES_PACOTE[@]}" "${PACOTES_TESTE[@]}" "${PACOTES_FUZZ[@]}" \
  "${PACOTES_ANALISE[@]}" "${PACOTES_WINDOWS[@]}"

jobs=$(nproc)
# Each stage prints the seconds since the start, so that a slow one shows in the log.
etapa() { echo "=== $* (at ${SECONDS} s)"; }
# ccache hashes paths relative to the checkout, so that another clone reuses what one compiled.
export CCACHE_BASEDIR="$PWD"
for preset in default asan; do
  etapa "preset $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
# Windows: the 64-bit build's tests run under Wine (they use the default build's simulator);
# the 32-bit build is compiled and inspected.
for preset in windows-x64 windows-x86; do
  etapa "preset $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset"
done
etapa "static analysis"
scripts/analise.sh
etapa "fuzzing, a short fixed time for each target"
scripts/fuzz.sh 20
echo "All tests passed in both presets; static analysis and fuzzing found nothing (${SECONDS} s)."
