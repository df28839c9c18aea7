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
# The targets run at the same time, each for the whole time: a fixed time buys fewer runs on a
# busy machine, never a later end.
roda() {
  local alvo=$1 trabalho extra=()
  trabalho=$(mktemp -d)
  # Layout files must be able to pass the 32,767-byte limit (a seed does, and mutations keep
  # them that long), or the overflow path is never tried.
  [ "$alvo" = leiaute ] && extra=(-max_len=40000)
  # New inputs go to a scratch folder; the seeds in the repository are only read.
  local status=0
  "$raiz/build/fuzz/fuzz/fuzz_$alvo" -max_total_time="$segundos" -timeout=10 -rss_limit_mb=2048 \
    "${extra[@]}" -artifact_prefix="$raiz/build/fuzz/findings/$alvo-" \
    "$trabalho" "$raiz/fuzz/corpus/$alvo" 2>"$raiz/build/fuzz/fuzz_$alvo.log" || status=$?
  rm -rf "$trabalho"
  return "$status"
}
alvos=(leiaute quadro resposta texto historico)
pids=()
for alvo in "${alvos[@]}"; do
  echo "=== fuzz_$alvo for ${segundos}s"
  roda "$alvo" &
  pids+=($!)
done
falhou=0
for i in "${!alvos[@]}"; do
  alvo=${alvos[$i]}
  if wait "${pids[$i]}"; then
    tail -n 1 "$raiz/build/fuzz/fuzz_$alvo.log"
  else
    tail -n 40 "$raiz/build/fuzz/fuzz_$alvo.log"
    echo "fuzz_$alvo found a fault"
    falhou=1
  fi
done
[ "$falhou" -eq 0 ] || exit 1

# The layout target counts the inputs that took the overflow path; none means the run never
# got there, and the path went untested.
estouros=$(sed -n 's/^fuzz_leiaute: \([0-9]*\) inputs took the overflow path$/\1/p' \
  build/fuzz/fuzz_leiaute.log)
echo "fuzz_leiaute: ${estouros:-no} inputs took the overflow path"
if [ "${estouros:-0}" -eq 0 ]; then
  echo "fuzz_leiaute never reached the overflow path"
  exit 1
fi
