#!/usr/bin/env bash
# The NSIS installer under Wine, in the tests' prefix: made by cpack, installed silently (/S) into
# Program Files (the files, the sample, the Start-menu shortcut, the Add/Remove Programs entry),
# the installed program loads a layout from the command line into the simulated printer on COM1;
# a maker's Quorvel.dll (FAKE, with a version resource of its own) put in place of the stand-in
# survives an update and the uninstall, which otherwise leaves nothing behind.
#   instalador.sh CPACK SIMULADOR BUILD_DIR NAME FAKE  (NAME: leiaute-cheque-<version>-windows-x64)
set -euo pipefail
. "$(dirname "$0")/wine.sh"
cpack=$1
simulador=$2
build=$3
nome=$4
fake=$5
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set: run this through ctest" >&2; exit 1; }
wine_usa_prefixo "$WINEPREFIX"
versao=${nome#leiaute-cheque-}
versao=${versao%-windows-*}

pasta=$(mktemp -d)
WINE_SIMULADOR_PID=
termina() {
  if [ -n "$WINE_SIMULADOR_PID" ]; then
    kill -TERM "$WINE_SIMULADOR_PID" 2>/dev/null || true
    wait "$WINE_SIMULADOR_PID" 2>/dev/null || true
  fi
  rm -rf "$pasta"
}
trap termina EXIT
falha() { echo "FAILED: $*" >&2; exit 1; }
# Wine's programs here with their output through a file (see wine_executa); the shortcut's
# folder and name carry the title's accents, which need the UTF-8 locale of WINE_LOCALE.
executa_wine() {
  local rc=0
  timeout 120 env "${WINE_LOCALE[@]}" "$WINE_BIN" "$@" </dev/null >"$pasta/saida_wine" 2>&1 || rc=$?
  cat "$pasta/saida_wine"
  return "$rc"
}

(cd "$build" && rm -f "$nome.exe" && timeout 300 "$cpack" -G NSIS >cpack-nsis.log 2>&1) ||
  { cat "$build/cpack-nsis.log" >&2; falha "cpack -G NSIS"; }
[ -f "$build/$nome.exe" ] || falha "no $build/$nome.exe"
file "$build/$nome.exe" | grep -q 'PE32+ executable (GUI) x86-64' ||
  falha "the installer is not a 64-bit program: $(file "$build/$nome.exe")"
# Its pages in Brazilian Portuguese alone, the licence page with the project's LICENSE, the
# update's question in Portuguese (what makensis was given).
nsi=$(cat "$build/_CPack_Packages/windows-x64/NSIS/project.nsi")
[ "$(grep -c 'MUI_LANGUAGE' <<<"$nsi")" = 1 ] && grep -q 'MUI_LANGUAGE "PortugueseBR"' <<<"$nsi" ||
  falha "the installer is not in Brazilian Portuguese alone"
grep -q "MUI_PAGE_LICENSE \"$(cd "$(dirname "$0")/../.." && pwd)/LICENSE\"" <<<"$nsi" ||
  falha "no licence page with the project's LICENSE"
grep -q 'já está instalado.*Desinstalar a versão anterior antes de instalar esta?' <<<"$nsi" &&
  ! grep -q 'is already installed' <<<"$nsi" || falha "the update's question is not in Portuguese"

destino="$WINEPREFIX/drive_c/Program Files/leiaute-cheque"
chave='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\leiaute-cheque'
atalhos="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
pasta_atalhos="$atalhos/Alteração dos Leiautes de Cheque"
atalho="$pasta_atalhos/Alteração dos Leiautes de Cheque.lnk"
[ ! -e "$destino" ] || falha "$destino exists before the install"

echo "--- silent install (installer made in $SECONDS s)"
wine_inicia_servidor
executa_wine "$build/$nome.exe" /S || falha "the installer ended with status $?"
for f in leiaute-cheque.exe leiaute-cheque.com Quorvel.dll README.md LICENSE Uninstall.exe \
  exemplo/LEIAUTE.TXT; do
  [ -f "$destino/$f" ] || falha "not installed: $f"
done
cmp "$destino/LICENSE" "$(dirname "$0")/../../LICENSE"
cmp "$destino/exemplo/LEIAUTE.TXT" "$(dirname "$0")/../../packaging/exemplos/LEIAUTE.TXT"
[ ! -e "$WINEPREFIX/drive_c/users/Public/Documents/LEIAUTE.TXT" ] ||
  falha "a sample LEIAUTE.TXT in the folder the shortcut starts in"
# The stand-in tells itself apart by its version resource (UTF-16 strings).
# (grep reads a here-string: with pipefail, a grep -q that stops early would fail the pipe.)
substituta() { grep -qx 'leiaute-cheque-substituta' <<<"$(strings -el "$1")"; }
substituta "$destino/Quorvel.dll" || falha "the installed Quorvel.dll is not the stand-in"
! substituta "$fake" || falha "the fake maker's DLL passes for the stand-in"
[ -f "$atalho" ] || { find "$atalhos" >&2; falha "no shortcut $atalho"; }
# The shortcut's target, as the .lnk holds it (UTF-16 or ANSI).
{ iconv -f UTF-16LE -t UTF-8 "$atalho" 2>/dev/null | tr -d '\0'; tr -d '\0' <"$atalho"; } |
  grep -aqi 'leiaute-cheque\\leiaute-cheque\.exe' || falha "the shortcut does not start leiaute-cheque.exe"
# It starts the window in the shared Documents folder, where LEIAUTE.TXT is put, not in Program
# Files.
{ iconv -f UTF-16LE -t UTF-8 "$atalho" 2>/dev/null | tr -d '\0'; tr -d '\0' <"$atalho"; } |
  grep -aqi 'users\\Public\\Documents' || falha "the shortcut does not start in the shared Documents"
# Exported as a .reg file (UTF-16): the console's code page would lose the accents.
executa_wine reg export "$chave" "$(echo "Z:${pasta//\//\\}\\desinstalacao.reg")" /y >/dev/null ||
  falha "no uninstall entry $chave"
registro=$(iconv -f UTF-16 -t UTF-8 "$pasta/desinstalacao.reg" | tr -d '\r')
echo "$registro"
for valor in '"DisplayName"="Alteração dos Leiautes de Cheque"' "\"DisplayVersion\"=\"$versao\"" \
  '"Publisher"="Leiaute de Cheque"' 'UninstallString.*Program Files\\\\leiaute-cheque\\\\Uninstall.exe'; do
  grep -qF "$valor" <<<"$registro" || grep -q "$valor" <<<"$registro" || falha "uninstall entry without $valor"
done

echo "--- the installed program loads a layout into the simulated printer ($SECONDS s)"
printf '001 AAA\r\n  237 V\xc7\xe3O  \r\n' >"$pasta/LEIAUTE.TXT"
printf '%s\n' '*38|001 AAA' '*38|237 V\xc7\xe3O' >"$pasta/esperado"
wine_simulador_em_com1 "$simulador" "$pasta"
wine_inicia_servidor
rc=0
(cd "$pasta" && timeout 120 env "${WINE_LOCALE[@]}" "$WINE_BIN" "$destino/leiaute-cheque.com" \
  --total --porta 1 --velocidade 9600 </dev/null >"$pasta/stdout" 2>"$pasta/stderr") || rc=$?
cat "$pasta/stdout" "$pasta/stderr"
[ "$rc" = 0 ] || falha "the installed program ended with status $rc"
cmp "$pasta/esperado" "$pasta/registro" || falha "the simulator's record differs"
kill -TERM "$WINE_SIMULADOR_PID"
wait "$WINE_SIMULADOR_PID" 2>/dev/null || true
WINE_SIMULADOR_PID=

echo "--- the maker's DLL in place of the stand-in, then an update ($SECONDS s)"
cp "$destino/Quorvel.dll" "$pasta/substituta.dll"
cp "$fake" "$destino/Quorvel.dll"
wine_para_servidor
executa_wine "$build/$nome.exe" /S || falha "the update ended with status $?"
timeout 60 "$WINE_SERVIDOR" -w || falha "the update did not end within 60 s"
find "$destino" -type f | sort
cmp "$fake" "$destino/Quorvel.dll" || falha "the update replaced the maker's Quorvel.dll"
cmp "$pasta/substituta.dll" "$destino/substituta/Quorvel.dll" ||
  falha "the update did not put the stand-in in substituta\\"
[ ! -e "$destino/Quorvel.dll.fabricante" ] || falha "the maker's DLL left set aside"
# The updated program loads through the maker's DLL (the fake records its calls).
wine_inicia_servidor
rm -f "$pasta/chamadas.txt"
(cd "$pasta" && timeout 120 env "${WINE_LOCALE[@]}" FAKE_QUORVEL_REGISTRO="$(echo "Z:${pasta//\//\\}\\chamadas.txt")" \
  "$WINE_BIN" "$destino/leiaute-cheque.com" --total --porta 1 --velocidade 9600 </dev/null \
  >"$pasta/stdout" 2>"$pasta/stderr") || { cat "$pasta/stdout" "$pasta/stderr"; falha "no load after the update"; }
grep -q '^ECFOpenSerial' "$pasta/chamadas.txt" || falha "the maker's DLL was not the one loaded"

echo "--- silent uninstall ($SECONDS s)"
# The uninstaller copies itself to a temporary folder and ends at once; the copy does the work.
# With no persistent server (stopped here), `wineserver -w` returns once the copy has ended.
wine_para_servidor
executa_wine "$destino/Uninstall.exe" /S >"$pasta/desinstala" 2>&1 ||
  { cat "$pasta/desinstala"; falha "the uninstaller failed"; }
timeout 60 "$WINE_SERVIDOR" -w || falha "the uninstaller did not end within 60 s"
# The maker's DLL alone stays, as it was.
[ "$(cd "$destino" && find . -mindepth 1)" = ./Quorvel.dll ] ||
  { find "$destino" >&2; falha "files left in $destino beside the maker's DLL"; }
cmp "$fake" "$destino/Quorvel.dll" || falha "the uninstall changed the maker's Quorvel.dll"
rm "$destino/Quorvel.dll"
rmdir "$destino"
[ ! -e "$pasta_atalhos" ] || { find "$pasta_atalhos" >&2; falha "Start-menu folder left"; }
if executa_wine reg query "$chave" >/dev/null 2>&1; then falha "uninstall entry left"; fi
if executa_wine reg query 'HKLM\Software\Leiaute de Cheque' >/dev/null 2>&1; then
  falha "the installer's own key left"
fi
echo "installed, ran and uninstalled cleanly in $SECONDS s"
