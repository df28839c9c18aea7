#!/usr/bin/env bash
# The NSIS installer under Wine, in the tests' prefix: made by cpack, installed silently (/S) into
# Program Files (the files, the sample, the Start-menu shortcut, the Add/Remove Programs entry),
# the installed program loads a layout from the command line into the simulated printer on COM1;
# a maker's Quorvel.dll (FAKE, with a version resource of its own) put in place of the stand-in
# survives an update and the uninstall, which otherwise leaves nothing behind; an older
# installer (0.9.0) run silently over this version refuses and changes nothing; a maker's DLL in
# System32 is the one the installed program loads (the stand-in waits in substituta\), and
# says so when the stand-in beside the program meets a silent printer; /SEM_SUBSTITUTA with
# /QUORVEL_DLL= leaves the stand-in out and loads the named DLL, and an update without them
# remembers both.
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
# update's question with both versions and what stays (what makensis was given). NSIS's texts
# name the program as a masculine noun; the copy the installer takes has none left ("da", "a
# ... instalada": the name is feminine).
nsi=$(cat "$build/_CPack_Packages/windows-x64/NSIS/project.nsi")
[ "$(grep -c 'MUI_LANGUAGE' <<<"$nsi")" = 1 ] && grep -q 'MUI_LANGUAGEEX ".*" "PortugueseBR"' <<<"$nsi" ||
  falha "the installer is not in Brazilian Portuguese alone"
grep -q "MUI_PAGE_LICENSE \"$(cd "$(dirname "$0")/../.." && pwd)/LICENSE\"" <<<"$nsi" ||
  falha "no licence page with the project's LICENSE"
grep -q 'está instalada. Atualizar para a ${VERSION}?' <<<"$nsi" &&
  grep -q 'A Quorvel.dll do fabricante do ECF e o LEIAUTE.TXT em $PASTA_LEIAUTE ficam como estão' <<<"$nsi" ||
  falha "the update's question does not name both versions and what stays"
grep -q 'Ponha o LEIAUTE.TXT recebido do banco em $PASTA_LEIAUTE' <<<"$nsi" ||
  falha "the finish page does not say where LEIAUTE.TXT goes"
idioma=$(sed -n 's/.*MUI_LANGUAGEEX "\(.*\)" "PortugueseBR".*/\1/p' <<<"$nsi")
masculinos=$(cat "$idioma/PortugueseBR.nlf" "$idioma/PortugueseBR.nsh" |
  grep -nE '(^|[^[:alpha:]])([dD]?[oO]) \$\(\^Name|\$\(\^NameDA?\)[^.]*(instalado|desinstalado)' || true)
[ -z "$masculinos" ] || falha "NSIS's texts still name the program as masculine: $masculinos"
# No English left for the operator to see (CPack's template had these).
for ingles in 'Uninstall.lnk" "' 'Set install registry entry' 'Install Options' 'MUI_LANGUAGE "English"'; do
  ! grep -qF "$ingles" <<<"$nsi" || falha "English left in the installer: $ingles"
done
# An older version's installer, for the downgrade below.
(cd "$build" && timeout 300 "$cpack" -G NSIS -D CPACK_PACKAGE_VERSION=0.9.0 -B "$pasta/antiga" \
  >"$pasta/cpack-antiga.log" 2>&1) || { cat "$pasta/cpack-antiga.log" >&2; falha "cpack of 0.9.0"; }
antiga="$pasta/antiga/$nome.exe"
[ -f "$antiga" ] || falha "no installer of 0.9.0"

destino="$WINEPREFIX/drive_c/Program Files/leiaute-cheque"
chave='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\leiaute-cheque'
atalhos="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
pasta_atalhos="$atalhos/Alteração dos Leiautes de Cheque"
atalho="$pasta_atalhos/Alteração dos Leiautes de Cheque.lnk"
[ ! -e "$destino" ] || falha "$destino exists before the install"

echo "--- on a Windows older than 7 SP1 the installer refuses ($SECONDS s)"
wine_inicia_servidor
versao_windows() {
  timeout 60 env "${WINE_LOCALE[@]}" "$WINE_BIN" reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d "$1" /f \
    >/dev/null 2>&1 || falha "could not make Wine report Windows $1"
}
versao_windows vista
wine_para_servidor
rc=0
executa_wine "$build/$nome.exe" /S || rc=$?
timeout 60 "$WINE_SERVIDOR" -w || true
[ "$rc" != 0 ] || falha "the installer ended with status 0 on Windows Vista"
[ ! -e "$destino" ] || falha "the installer wrote $destino on Windows Vista"
wine_inicia_servidor
versao_windows win10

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
# The uninstaller's entry beside it, in Portuguese.
[ -f "$pasta_atalhos/Desinstalar.lnk" ] && [ ! -e "$pasta_atalhos/Uninstall.lnk" ] ||
  { find "$pasta_atalhos" >&2; falha "no Start-menu entry \"Desinstalar\""; }
# The shortcut's target, as the .lnk holds it (UTF-16 or ANSI).
{ iconv -f UTF-16LE -t UTF-8 "$atalho" 2>/dev/null | tr -d '\0'; tr -d '\0' <"$atalho"; } |
  grep -aqi 'leiaute-cheque\\leiaute-cheque\.exe' || falha "the shortcut does not start leiaute-cheque.exe"
# It starts the window in the shared Documents folder, where LEIAUTE.TXT is put, not in Program
# Files.
{ iconv -f UTF-16LE -t UTF-8 "$atalho" 2>/dev/null | tr -d '\0'; tr -d '\0' <"$atalho"; } |
  grep -aqi 'users\\Public\\Documents' || falha "the shortcut does not start in the shared Documents"
# A registry key exported as a .reg file (UTF-16: the console's code page would lose the
# accents), as text; nothing when there is no such key.
exporta_registro() {
  rm -f "$pasta/exportado.reg"
  executa_wine reg export "$1" "$(echo "Z:${pasta//\//\\}\\exportado.reg")" /y >/dev/null 2>&1 || return 0
  iconv -f UTF-16 -t UTF-8 "$pasta/exportado.reg" | tr -d '\r'
}
registro=$(exporta_registro "$chave")
[ -n "$registro" ] || falha "no uninstall entry $chave"
echo "$registro"
for valor in '"DisplayName"="Alteração dos Leiautes de Cheque"' "\"DisplayVersion\"=\"$versao\"" \
  '"Publisher"="Leiaute de Cheque"' '"UninstallString"=".*Program Files\\\\leiaute-cheque\\\\Uninstall.exe' \
  '"QuietUninstallString"=".*Program Files\\\\leiaute-cheque\\\\Uninstall.exe\\" /S"' \
  '"NoRepair"=dword:00000001' '"NoModify"=dword:00000001'; do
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

echo "--- an older installer, silently, over this version ($SECONDS s)"
wine_para_servidor
rc=0
executa_wine "$antiga" /S || rc=$?
timeout 60 "$WINE_SERVIDOR" -w || falha "the older installer did not end within 60 s"
[ "$rc" != 0 ] || falha "the older installer ended with status 0 over version $versao"
grep -q "\"DisplayVersion\"=\"$versao\"" <<<"$(exporta_registro "$chave")" ||
  falha "the older installer changed the installed version"
cmp "$fake" "$destino/Quorvel.dll" || falha "the older installer changed the maker's Quorvel.dll"
[ -f "$destino/leiaute-cheque.com" ] && [ -f "$destino/Uninstall.exe" ] ||
  { find "$destino" >&2; falha "the older installer removed files"; }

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

# The installed program's load through whichever library it takes, the fake recording its calls
# into $pasta/chamadas.txt (none when another library is loaded).
# Redirected, the program writes in the console's code page: under a Brazilian locale, 850, read
# back as UTF-8 for the checks.
carrega_registrando() {
  rm -f "$pasta/chamadas.txt"
  [ -n "${WINE_LOCALE_PT+x}" ] || wine_locale_pt "$pasta"
  wine_inicia_servidor
  local rc=0
  (cd "$pasta" && timeout 120 env "${WINE_LOCALE[@]}" "${WINE_LOCALE_PT[@]}" \
    FAKE_QUORVEL_REGISTRO="$(echo "Z:${pasta//\//\\}\\chamadas.txt")" \
    "$WINE_BIN" "$destino/leiaute-cheque.com" --total --porta 1 --velocidade 9600 "$@" </dev/null \
    >"$pasta/stdout.850" 2>"$pasta/stderr.850") || rc=$?
  wine_de_850 "$pasta/stdout.850" >"$pasta/stdout"
  wine_de_850 "$pasta/stderr.850" >"$pasta/stderr"
  return "$rc"
}
desinstala() {
  wine_para_servidor
  executa_wine "$destino/Uninstall.exe" /S >"$pasta/desinstala" 2>&1 ||
    { cat "$pasta/desinstala"; falha "the uninstaller failed"; }
  timeout 60 "$WINE_SERVIDOR" -w || falha "the uninstaller did not end within 60 s"
}
instala() {
  wine_para_servidor
  executa_wine "$build/$nome.exe" /S "$@" || falha "the installer ($*) ended with status $?"
  timeout 60 "$WINE_SERVIDOR" -w || falha "the installer did not end within 60 s"
}

echo "--- a maker's DLL in System32: the install leaves it the one loaded ($SECONDS s)"
sistema="$WINEPREFIX/drive_c/windows/system32"
cp "$fake" "$sistema/Quorvel.dll"
instala
find "$destino" -type f | sort
[ ! -e "$destino/Quorvel.dll" ] || falha "a Quorvel.dll beside the program shadows System32's"
substituta "$destino/substituta/Quorvel.dll" || falha "no stand-in in substituta\\"
carrega_registrando || { cat "$pasta/stdout" "$pasta/stderr"; falha "no load through System32's DLL"; }
grep -q '^ECFOpenSerial' "$pasta/chamadas.txt" || falha "System32's DLL was not the one loaded"
# The stand-in put back beside the program by hand (as an unpacked ZIP would have it), and a
# printer that answers nothing: the message names the maker's DLL that was passed over.
cp "$destino/substituta/Quorvel.dll" "$destino/Quorvel.dll"
printf '001 AAA\r\n' >"$pasta/LEIAUTE.TXT"
wine_simulador_em_com1 "$simulador" "$pasta" --fault silent
rc=0
carrega_registrando || rc=$?
cat "$pasta/stdout" "$pasta/stderr"
[ "$rc" != 0 ] || falha "a load without answers ended with status 0"
[ ! -e "$pasta/chamadas.txt" ] || falha "the stand-in beside the program was not the one loaded"
grep -qi 'O ECF não confirmou 1 de 1 comandos!!! A biblioteca usada foi a substituta .*, e há uma Quorvel.dll do fabricante em C:\\windows\\system32\\Quorvel.dll' \
  <<<"$(cat "$pasta/stdout" "$pasta/stderr")" || falha "the message does not name the maker's DLL passed over"
simulador_para "$WINE_SIMULADOR_PID"
WINE_SIMULADOR_PID=
rm "$destino/Quorvel.dll"
desinstala
rm "$sistema/Quorvel.dll"
[ ! -e "$destino" ] || { find "$destino" >&2; falha "files left in $destino"; }

echo "--- /SEM_SUBSTITUTA /QUORVEL_DLL=, then an update that remembers them ($SECONDS s)"
mkdir -p "$WINEPREFIX/drive_c/fabricante"
cp "$fake" "$WINEPREFIX/drive_c/fabricante/Quorvel.dll"
instala /SEM_SUBSTITUTA '/QUORVEL_DLL=C:\fabricante\Quorvel.dll'
for vez in 1 2; do
  [ -z "$(find "$destino" -iname quorvel.dll)" ] || { find "$destino" >&2; falha "a stand-in installed with /SEM_SUBSTITUTA"; }
  valores=$(exporta_registro 'HKLM\Software\Leiaute de Cheque\leiaute-cheque')
  grep -qF '"Biblioteca"="C:\\fabricante\\Quorvel.dll"' <<<"$valores" &&
    grep -qF '"Substituta"="0"' <<<"$valores" || falha "the install's values: $valores"
  carrega_registrando || { cat "$pasta/stdout" "$pasta/stderr"; falha "no load through the named DLL"; }
  grep -q '^ECFOpenSerial' "$pasta/chamadas.txt" || falha "the named DLL was not the one loaded"
  [ "$vez" = 2 ] || instala
done
# The named DLL gone: the load fails naming it and where it was named, and takes no other.
mv "$WINEPREFIX/drive_c/fabricante/Quorvel.dll" "$WINEPREFIX/drive_c/fabricante/fora.dll"
cp "$pasta/substituta.dll" "$destino/Quorvel.dll"
rc=0
carrega_registrando || rc=$?
[ "$rc" != 0 ] || falha "a load without the named DLL ended with status 0"
grep -q 'Não foi possível carregar a biblioteca de comunicação com o ECF C:\\fabricante\\Quorvel.dll, indicada na instalação' \
  <<<"$(cat "$pasta/stdout" "$pasta/stderr")" || { cat "$pasta/stdout" "$pasta/stderr"; falha "the failure does not name the DLL named at installation"; }
rm "$destino/Quorvel.dll"
mv "$WINEPREFIX/drive_c/fabricante/fora.dll" "$WINEPREFIX/drive_c/fabricante/Quorvel.dll"
# A DLL named that is not there: the installer refuses, and nothing changes.
rc=0
executa_wine "$build/$nome.exe" /S '/QUORVEL_DLL=C:\nada\Quorvel.dll' || rc=$?
timeout 60 "$WINE_SERVIDOR" -w || true
[ "$rc" != 0 ] || falha "an install naming a missing DLL ended with status 0"
grep -qF '"Biblioteca"="C:\\fabricante\\Quorvel.dll"' <<<"$(exporta_registro 'HKLM\Software\Leiaute de Cheque\leiaute-cheque')" ||
  falha "a refused install changed the named DLL"
desinstala
[ ! -e "$destino" ] || { find "$destino" >&2; falha "files left in $destino"; }
[ -z "$(exporta_registro 'HKLM\Software\Leiaute de Cheque')" ] || falha "the installer's own key left"
rm -r "$WINEPREFIX/drive_c/fabricante"
echo "installed, ran and uninstalled cleanly in $SECONDS s"
