#!/usr/bin/env bash
# The program's library search path, as the loader will read it: a RUNPATH (never an RPATH,
# which the loader searches before LD_LIBRARY_PATH, so a vendor's library could not take the
# stand-in's place), none of whose entries names the current directory (an empty entry or a
# relative one), and whose first entry holding a libQuorvel.so is LIBRARY_DIR.
#
#   runpath.sh LEIAUTE_CHEQUE LIBRARY_DIR
set -euo pipefail

programa=$1 pasta_biblioteca=$2
falha() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$programa" ] || falha "no program at $programa"
[ -e "$pasta_biblioteca/libQuorvel.so" ] || falha "no libQuorvel.so in $pasta_biblioteca"

dinamica=$(readelf -d "$programa") || falha "readelf cannot read $programa"
! grep -q '(RPATH)' <<<"$dinamica" || falha "$programa has an RPATH: $(grep '(RPATH)' <<<"$dinamica")"
linhas=$(grep -c '(RUNPATH)' <<<"$dinamica" || true)
[ "$linhas" -eq 1 ] || falha "$programa has $linhas RUNPATH entries in its dynamic section, not 1"
runpath=$(sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p' <<<"$dinamica")
echo "RUNPATH of $programa: [$runpath]"

origem=$(dirname "$(realpath "$programa")")
achada=""
# A trailing ':' is an empty entry too; the extra field read here keeps it from vanishing.
IFS=: read -r -a entradas <<<"$runpath:fim"
unset 'entradas[-1]'
for entrada in "${entradas[@]}"; do
  case $entrada in
    "") falha "empty RUNPATH entry in [$runpath]: the loader would search the current directory" ;;
    '$ORIGIN'|'$ORIGIN/'*) caminho=$origem${entrada#\$ORIGIN} ;;
    /*) caminho=$entrada ;;
    *) falha "relative RUNPATH entry '$entrada' in [$runpath]: it names a folder of the current directory" ;;
  esac
  if [ -z "$achada" ] && [ -e "$caminho/libQuorvel.so" ]; then
    achada=$(realpath "$caminho/libQuorvel.so")
  fi
done
[ "$achada" = "$(realpath "$pasta_biblioteca/libQuorvel.so")" ] ||
  falha "the RUNPATH leads to '${achada:-no libQuorvel.so}', not $pasta_biblioteca/libQuorvel.so"
echo "runpath: 1 passed, 0 failed"
