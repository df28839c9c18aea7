#!/usr/bin/env bash
# A 32-bit Quorvel.dll (the fake or the stand-in) as a printer maker's DLL is: the four functions exported by their
# plain names (ECFOpenSerial, not _ECFOpenSerial@24) and __stdcall, i.e. each one pops its own
# arguments (ret $0x18 for the six of ECFOpenSerial).
#   exportacoes.sh OBJDUMP Quorvel.dll [EXTRA]   (EXTRA: one more export expected: the fake's
#   state, or the stand-in's QuorvelUltimaAbertura, __stdcall too: ret $0x10 for its four)
set -euo pipefail
objdump=$1
dll=$2

nomes=$("$objdump" -p "$dll" | awk '/\[Ordinal\/Name Pointer\] Table/ {t = 1; next} t && /^[ \t]*\[/ {print $NF} t && /^[ \t]*$/ {t = 0}' | sort | tr '\n' ' ')
echo "exports: $nomes"
esperado="ECFCloseSerial ECFOpenSerial ECFReadSerial ECFWriteSerial ${3:+$3 }"
[ "$nomes" = "$esperado" ] || { echo "expected: $esperado" >&2; exit 1; }

falhou=0
# Each function's ret instructions: a __stdcall one returns with the bytes of its arguments.
pares=(ECFOpenSerial:'ret    $0x18' ECFCloseSerial:'ret' ECFWriteSerial:'ret    $0xc' ECFReadSerial:'ret    $0xc')
[ "${3:-}" = QuorvelUltimaAbertura ] && pares+=(QuorvelUltimaAbertura:'ret    $0x10')
for par in "${pares[@]}"; do
  funcao=${par%%:*}
  ret=${par#*:}
  rets=$("$objdump" -d --no-show-raw-insn "$dll" |
    awk -v f="$funcao" '/^[0-9a-f]+ <.*>:$/ {dentro = ($2 ~ "^<_?" f "(@[0-9]+)?>:$")} dentro && /\tret/ {sub(/^[^\t]*\t/, ""); print}' |
    sort -u)
  echo "$funcao: ${rets:-<not found>}"
  if [ -z "$rets" ] || [ "$rets" != "$ret" ]; then
    echo "  expected only: $ret" >&2
    falhou=1
  fi
done
exit "$falhou"
