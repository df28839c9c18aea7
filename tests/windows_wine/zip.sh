#!/usr/bin/env bash
# The Windows ZIP: made by cpack in the build folder, one folder holding exactly the program,
# its console build leiaute-cheque.com, the stand-in Quorvel.dll (the four functions and its
# QuorvelUltimaAbertura, not the tests' fake), the README, the licence and the sample
# exemplo/LEIAUTE.TXT.
#   zip.sh CPACK OBJDUMP BUILD_DIR NAME   (NAME: leiaute-cheque-<version>-windows-x64)
set -euo pipefail
cpack=$1
objdump=$2
build=$3
nome=$4
cd "$build"
rm -f "$nome.zip"
timeout 300 "$cpack" -G ZIP >cpack.log 2>&1 || { cat cpack.log >&2; exit 1; }
[ -f "$nome.zip" ] || { echo "no $build/$nome.zip" >&2; exit 1; }
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT
python3 - "$nome.zip" "$pasta" <<'PY'
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
nomes = sorted(n for n in z.namelist() if not n.endswith('/'))
print('\n'.join(nomes))
raiz = sys.argv[1][:-len('.zip')] + '/'
esperado = sorted(raiz + n for n in ['LICENSE', 'Quorvel.dll', 'README.md', 'exemplo/LEIAUTE.TXT',
                                    'leiaute-cheque.com', 'leiaute-cheque.exe'])
assert nomes == esperado, f'expected {esperado}'
z.extractall(sys.argv[2])
PY
exportadas=$("$objdump" -p "$pasta/$nome/Quorvel.dll" |
  awk '/\[Ordinal\/Name Pointer\] Table/ {t = 1; next} t && /^[ \t]*\[/ {print $NF} t && /^[ \t]*$/ {t = 0}' |
  sort | tr '\n' ' ')
echo "Quorvel.dll exports: $exportadas"
[ "$exportadas" = "ECFCloseSerial ECFOpenSerial ECFReadSerial ECFWriteSerial QuorvelUltimaAbertura " ] ||
  { echo "expected the stand-in's four functions and QuorvelUltimaAbertura alone" >&2; exit 1; }
cmp "$pasta/$nome/LICENSE" "$(dirname "$0")/../../LICENSE"
# The window's program opens no console; the .com is the console program of the same sources.
grep -q 'Subsystem[[:space:]]*00000002' <<<"$("$objdump" -p "$pasta/$nome/leiaute-cheque.exe")" ||
  { echo "leiaute-cheque.exe is not a GUI program" >&2; exit 1; }
grep -q 'Subsystem[[:space:]]*00000003' <<<"$("$objdump" -p "$pasta/$nome/leiaute-cheque.com")" ||
  { echo "leiaute-cheque.com is not a console program" >&2; exit 1; }
