#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang) and runs each for the given number of
# seconds (default 20) over its seed corpus in fuzz/corpus/<name>. Fails on any finding; the
# input that triggered it is left in build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
segundos=${1:-20}
. scripts/dependencias.sh
instala_pacotes "${PACOTES_BUILD[@]}" "${PACOTES_FUZZ[@]}"

cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"

raiz=$PWD
mkdir -p build/fuzz/findings
for alvo in leiaute quadro resposta texto; do
  trabalho=$(mktemp -d)
  echo "=== fuzz_$alvo for ${segundos}s"
  extra=()
  # Layout files must be able to pass the 32,767-byte limit (a seed does, and mutations keep
  # them that long), or the overflow path is never tried.
  [ "$alvo" = leiaute ] && extra=(-max_len=40000)
  # New inputs go to a scratch folder; the seeds in the repository are only read.
  if ! "$raiz/build/fuzz/fuzz/fuzz_$alvo" -max_total_time="$segundos" -timeout=10 -rss_limit_mb=2048 \
      "${extra[@]}" -artifact_prefix="$raiz/build/fuzz/findings/$alvo-" \
      "$trabalho" "$raiz/fuzz/corpus/$alvo" 2>"$raiz/build/fuzz/fuzz_$alvo.log"; then
    tail -n 40 "$raiz/build/fuzz/fuzz_$alvo.log"
    rm -rf "$trabalho"
    echo "fuzz_$alvo found a fault"
    exit 1
  fi
  tail -n 1 "$raiz/build/fuzz/fuzz_$alvo.log"
  rm -rf "$trabalho"
done

# The layout target counts the inputs that took the overflow path; none means the run never
# got there, and the path went untested.
estouros=$(sed -n 's/^fuzz_leiaute: \([0-9]*\) inputs took the overflow path$/\1/p' \
  build/fuzz/fuzz_leiaute.log)
echo "fuzz_leiaute: ${estouros:-no} inputs took the overflow path"
if [ "${estouros:-0}" -eq 0 ]; then
  echo "fuzz_leiaute never reached the overflow path"
  exit 1
fi
