#!/usr/bin/env bash
# Static analysis of our own code: clang-format (layout), clang-tidy (the checks in
# .clang-tidy, every finding an error) and cppcheck. Exits non-zero on any finding.
# Needs a configured build/default (for compile_commands.json): test.sh makes it first.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/dependencias.sh
instala_pacotes "${PACOTES_ANALISE[@]}"

# Our own code: the one list of the folders that every check below reads.
pastas=(app printer_link loading quorvel simulator window command_line bench fuzz tests packaging)
mapfile -t fontes < <(git ls-files -- "${pastas[@]/%//*.cpp}" "${pastas[@]/%//*.h}")
falhou=0

echo "=== clang-format"
clang-format --dry-run --Werror "${fontes[@]}" || falhou=1

echo "=== clang-tidy"
# The fuzz targets build with clang alone; the rest comes from the default build. Units found
# clean before in an identical form (same preprocessed text, checks and tool) are not analysed
# again: see scripts/tidy_cache.py.
[ -f build/default/compile_commands.json ] || cmake --preset default >/dev/null
alternativas=$(IFS='|'; echo "${pastas[*]}")
regex="^$PWD/($alternativas)/.*\.cpp$"
cabecalhos="($alternativas)/[^/]+\.h$"
python3 scripts/tidy_cache.py build/default "$regex" "$cabecalhos" "$(nproc)" || falhou=1

echo "=== cppcheck"
cppcheck --enable=warning,performance,portability --inline-suppr --quiet --error-exitcode=1 \
  --std=c++20 --language=c++ -I . --library=googletest --library=qt \
  --suppress=missingIncludeSystem "${pastas[@]}" || falhou=1

[ "$falhou" -eq 0 ] && echo "Static analysis found nothing."
exit "$falhou"
