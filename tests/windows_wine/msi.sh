#!/usr/bin/env bash
# The MSI under Wine, in the tests' prefix: made by cpack (its External generator) for this
# version and, in a folder of the test's, for an older one (0.9.0). The older one is installed
# with msiexec /i ... /qn (the files, the stand-in copied up beside the program, the Start-menu
# shortcut, the Add/Remove Programs entry) and its program loads a layout into the simulated
# printer; then a maker's Quorvel.dll (FAKE) takes the stand-in's place and this version is
# installed over it: the older one goes, the maker's DLL stays and is the one loaded; msiexec /x
# leaves nothing but the maker's DLL (after 0.9.0 refuses to install over it). Without one,
# install and uninstall leave nothing at all.
# A maker's DLL in System32 is the one the installed program loads (the stand-in waits in
# substituta\); SUBSTITUTA=0 with QUORVEL_DLL= leaves the stand-in out and loads the named DLL,
# and an upgrade without them remembers both; the uninstall then removes the values.
#   msi.sh CPACK SIMULADOR BUILD_DIR NAME FAKE   (NAME: leiaute-cheque-<version>-windows-x64)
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
wine_pasta_de_trabalho
pasta=$WINE_PASTA
falha() { echo "FAILED: $*" >&2; exit 1; }
w() { echo "Z:${1//\//\\}"; }
executa_wine() {
  local rc=0
  timeout 120 env "${WINE_LOCALE[@]}" "$WINE_BIN" "$@" </dev/null >"$pasta/saida_wine" 2>&1 || rc=$?
  cat "$pasta/saida_wine"
  return "$rc"
}
# msiexec ends when the installation has. Each run writes a log of its own, and Wine's own
# messages are kept: a failure shows what this run said, never the log an earlier run left.
msiexec_n=0
msiexec_qn() {
  local acao=$1 msi=$2 rc=0 log
  msiexec_n=$((msiexec_n + 1))
  log=$pasta/msiexec-$msiexec_n.log
  wine_para_servidor
  executa_wine msiexec "$acao" "$(w "$msi")" /qn /l*v "$(w "$log")" "${@:3}" >"$pasta/msiexec-$msiexec_n.saida" || rc=$?
  timeout 60 "$WINE_SERVIDOR" -w || falha "msiexec $acao did not end within 60 s"
  if [ "$rc" != 0 ]; then
    echo "--- Wine's output"
    cat "$pasta/msiexec-$msiexec_n.saida"
    echo "--- $log"
    if [ -f "$log" ]; then tr -d '\0' <"$log" | tail -40; else echo "(not written)"; fi
    falha "msiexec $acao $(basename "$msi") ended with status $rc"
  fi
}
# (grep reads a here-string: with pipefail, a grep -q that stops early would fail the pipe.)
substituta() { grep -qx 'leiaute-cheque-substituta' <<<"$(strings -el "$1")"; }

echo "--- the packages"
(cd "$build" && rm -f "$nome.msi" && timeout 300 "$cpack" -G External >cpack-msi.log 2>&1) ||
  { cat "$build/cpack-msi.log" >&2; falha "cpack -G External"; }
[ -f "$build/$nome.msi" ] || falha "no $build/$nome.msi"
mkdir -p "$pasta/antiga"
(cd "$build" && timeout 300 "$cpack" -G External -D CPACK_PACKAGE_VERSION=0.9.0 -B "$pasta/antiga" \
  >"$pasta/cpack-antiga.log" 2>&1) || { cat "$pasta/cpack-antiga.log" >&2; falha "cpack of 0.9.0"; }
antiga=$pasta/antiga/$nome.msi
[ -f "$antiga" ] || falha "no MSI of 0.9.0"
propriedades=$(msiinfo export "$build/$nome.msi" Property)
grep -q $'^UpgradeCode\t{20640AC0-D85E-4583-828E-64F3C958A3B4}' <<<"$propriedades" ||
  falha "not the x64 UpgradeCode: $propriedades"
grep -q $'^ProductVersion\t'"$versao"$'\r\\?$' <<<"$propriedades" || falha "not version $versao"
grep -q $'^ProductVersion\t0.9.0' <<<"$(msiinfo export "$antiga" Property)" || falha "the older MSI is not 0.9.0"
grep -q 'ALLUSERS' <<<"$propriedades" || falha "not a per-machine package"

destino="$WINEPREFIX/drive_c/Program Files/leiaute-cheque"
# A per-machine package (ALLUSERS=1, checked above) puts its shortcut in the all-users Start menu
# on Windows; Wine's Windows Installer resolves ProgramMenuFolder to the user's whatever ALLUSERS
# says. Either is taken here; the name and the target are what is checked.
atalho_em() { echo "$1/Alteração dos Leiautes de Cheque"; }
comuns="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
do_usuario="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
desinstalar='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
[ ! -e "$destino" ] || falha "$destino exists before the install"
# The Add/Remove Programs entries named with the title: "DisplayVersion" of each.
entradas() {
  rm -f "$pasta/desinstalar.reg"
  executa_wine reg export "$desinstalar" "$(w "$pasta/desinstalar.reg")" /y >/dev/null || return 1
  iconv -f UTF-16 -t UTF-8 "$pasta/desinstalar.reg" | tr -d '\r' |
    awk '/^\[/ {d = 0} /"DisplayName"="Alteração dos Leiautes de Cheque"/ {d = 1} {print d "\t" $0}' |
    awk -F'\t' '$1 == 1 && $2 ~ /^"DisplayVersion"=/ {print $2}'
}
# A load with the installed program: the simulator's record must match.
carrega() {
  printf '001 AAA\r\n  237 V\xc7\xe3O  \r\n' >"$pasta/LEIAUTE.TXT"
  printf '%s\n' '*38|001 AAA' '*38|237 V\xc7\xe3O' >"$pasta/esperado"
  wine_simulador_em_com1 "$simulador" "$pasta"
  wine_inicia_servidor
  local rc=0
  (cd "$pasta" && timeout 120 env "${WINE_LOCALE[@]}" "$WINE_BIN" "$destino/leiaute-cheque.com" \
    --total --porta 1 --velocidade 9600 </dev/null >"$pasta/stdout" 2>"$pasta/stderr") || rc=$?
  cat "$pasta/stdout" "$pasta/stderr"
  [ "$rc" = 0 ] || falha "the installed program ended with status $rc"
  cmp "$pasta/esperado" "$pasta/registro" || falha "the simulator's record differs"
  simulador_para "$WINE_SIMULADOR_PID"
  WINE_SIMULADOR_PID=
}

echo "--- on a Windows older than 7 SP1 the MSI refuses ($SECONDS s)"
versao_windows() {
  wine_inicia_servidor
  timeout 60 env "${WINE_LOCALE[@]}" "$WINE_BIN" reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d "$1" /f \
    >/dev/null 2>&1 || falha "could not make Wine report Windows $1"
}
versao_windows vista
wine_para_servidor
rc=0
executa_wine msiexec /i "$(w "$antiga")" /qn /l*v "$(w "$pasta/msiexec.log")" >/dev/null || rc=$?
timeout 60 "$WINE_SERVIDOR" -w || true
[ "$rc" != 0 ] || falha "msiexec /i ended with status 0 on Windows Vista"
[ ! -e "$destino" ] || falha "the MSI wrote $destino on Windows Vista"
# (Wine's msiexec does not log the condition's message under /qn: the table holds it.)
grep -q 'precisa do Windows 7 SP1 ou de um Windows mais novo' <<<"$(msiinfo export "$antiga" LaunchCondition)" ||
  falha "the MSI has no Windows 7 SP1 condition in Portuguese"
versao_windows win10

echo "--- msiexec /i 0.9.0 /qn ($SECONDS s)"
msiexec_qn /i "$antiga"
for f in leiaute-cheque.exe leiaute-cheque.com Quorvel.dll substituta/Quorvel.dll README.md \
  LICENSE exemplo/LEIAUTE.TXT; do
  [ -f "$destino/$f" ] || { find "$destino" >&2; falha "not installed: $f"; }
done
substituta "$destino/Quorvel.dll" || falha "no stand-in beside the program"
cmp "$destino/Quorvel.dll" "$destino/substituta/Quorvel.dll"
pasta_atalhos=$(atalho_em "$comuns")
[ -d "$pasta_atalhos" ] || pasta_atalhos=$(atalho_em "$do_usuario")
atalho="$pasta_atalhos/Alteração dos Leiautes de Cheque.lnk"
[ -f "$atalho" ] || { find "$comuns" "$do_usuario" >&2; falha "no shortcut $atalho"; }
echo "shortcut: ${atalho#"$WINEPREFIX/"}"
{ iconv -f UTF-16LE -t UTF-8 "$atalho" 2>/dev/null | tr -d '\0'; tr -d '\0' <"$atalho"; } |
  grep -aqi 'leiaute-cheque\\leiaute-cheque\.exe' || falha "the shortcut does not start leiaute-cheque.exe"
{ iconv -f UTF-16LE -t UTF-8 "$atalho" 2>/dev/null | tr -d '\0'; tr -d '\0' <"$atalho"; } |
  grep -aqi 'users\\Public\\Documents' || falha "the shortcut does not start in the shared Documents"
[ "$(entradas)" = '"DisplayVersion"="0.9.0"' ] || falha "Add/Remove Programs: $(entradas)"
carrega

echo "--- the maker's DLL in place of the stand-in, then msiexec /i $versao /qn ($SECONDS s)"
cp "$fake" "$destino/Quorvel.dll"
msiexec_qn /i "$build/$nome.msi"
find "$destino" -type f | sort
cmp "$fake" "$destino/Quorvel.dll" || falha "the upgrade replaced the maker's Quorvel.dll"
substituta "$destino/substituta/Quorvel.dll" || falha "no stand-in in substituta\\"
[ "$(entradas)" = "\"DisplayVersion\"=\"$versao\"" ] ||
  falha "Add/Remove Programs after the upgrade (the older version must be gone): $(entradas)"
wine_inicia_servidor
(cd "$pasta" && timeout 120 env "${WINE_LOCALE[@]}" FAKE_QUORVEL_REGISTRO="$(w "$pasta/chamadas.txt")" \
  "$WINE_BIN" "$destino/leiaute-cheque.com" --total --porta 1 --velocidade 9600 </dev/null \
  >"$pasta/stdout" 2>"$pasta/stderr") || { cat "$pasta/stdout" "$pasta/stderr"; falha "no load after the upgrade"; }
grep -q '^ECFOpenSerial' "$pasta/chamadas.txt" || falha "the maker's DLL was not the one loaded"

echo "--- msiexec /i 0.9.0 /qn over $versao: refused ($SECONDS s)"
wine_para_servidor
rc=0
executa_wine msiexec /i "$(w "$antiga")" /qn /l*v "$(w "$pasta/msiexec.log")" >/dev/null || rc=$?
timeout 60 "$WINE_SERVIDOR" -w || falha "msiexec did not end within 60 s"
[ "$rc" != 0 ] || falha "the older MSI installed over $versao"
[ "$(entradas)" = "\"DisplayVersion\"=\"$versao\"" ] || falha "Add/Remove Programs after the refused downgrade: $(entradas)"
cmp "$fake" "$destino/Quorvel.dll" || falha "the refused downgrade changed the maker's Quorvel.dll"

echo "--- msiexec /x /qn ($SECONDS s)"
msiexec_qn /x "$build/$nome.msi"
[ "$(cd "$destino" && find . -mindepth 1)" = ./Quorvel.dll ] ||
  { find "$destino" >&2; falha "files left in $destino beside the maker's DLL"; }
cmp "$fake" "$destino/Quorvel.dll" || falha "the uninstall changed the maker's Quorvel.dll"
for p in "$(atalho_em "$comuns")" "$(atalho_em "$do_usuario")"; do
  [ ! -e "$p" ] || { find "$p" >&2; falha "Start-menu folder left"; }
done
[ -z "$(entradas)" ] || falha "Add/Remove Programs entry left: $(entradas)"

echo "--- without a maker's DLL: msiexec /i, then /x ($SECONDS s)"
rm "$destino/Quorvel.dll"
rmdir "$destino"
msiexec_qn /i "$build/$nome.msi"
substituta "$destino/Quorvel.dll" || falha "no stand-in beside the program"
msiexec_qn /x "$build/$nome.msi"
[ ! -e "$destino" ] || { find "$destino" >&2; falha "files left in $destino"; }
if executa_wine reg query 'HKLM\Software\Leiaute de Cheque' >/dev/null 2>&1; then
  falha "the package's own key left"
fi
# A registry key exported as text; nothing when there is no such key.
exporta_registro() {
  rm -f "$pasta/exportado.reg"
  executa_wine reg export "$1" "$(w "$pasta/exportado.reg")" /y >/dev/null 2>&1 || return 0
  iconv -f UTF-16 -t UTF-8 "$pasta/exportado.reg" | tr -d '\r'
}
# The installed program's load, the fake recording its calls into $pasta/chamadas.txt.
carrega_registrando() {
  rm -f "$pasta/chamadas.txt"
  wine_inicia_servidor
  (cd "$pasta" && timeout 120 env "${WINE_LOCALE[@]}" FAKE_QUORVEL_REGISTRO="$(w "$pasta/chamadas.txt")" \
    "$WINE_BIN" "$destino/leiaute-cheque.com" --total --porta 1 --velocidade 9600 </dev/null \
    >"$pasta/stdout" 2>"$pasta/stderr") || { cat "$pasta/stdout" "$pasta/stderr"; falha "no load: $1"; }
  grep -q '^ECFOpenSerial' "$pasta/chamadas.txt" || falha "not the library loaded: $1"
}

echo "--- a maker's DLL in System32: msiexec /i leaves it the one loaded ($SECONDS s)"
sistema="$WINEPREFIX/drive_c/windows/system32"
cp "$fake" "$sistema/Quorvel.dll"
msiexec_qn /i "$build/$nome.msi"
find "$destino" -type f | sort
[ ! -e "$destino/Quorvel.dll" ] || falha "a Quorvel.dll beside the program shadows System32's"
substituta "$destino/substituta/Quorvel.dll" || falha "no stand-in in substituta\\"
carrega_registrando "System32's DLL"
msiexec_qn /x "$build/$nome.msi"
rm "$sistema/Quorvel.dll"
[ ! -e "$destino" ] || { find "$destino" >&2; falha "files left in $destino"; }

echo "--- SUBSTITUTA=0 QUORVEL_DLL=, then an upgrade that remembers them ($SECONDS s)"
mkdir -p "$WINEPREFIX/drive_c/fabricante"
cp "$fake" "$WINEPREFIX/drive_c/fabricante/Quorvel.dll"
msiexec_qn /i "$antiga" SUBSTITUTA=0 'QUORVEL_DLL=C:\fabricante\Quorvel.dll'
for vez in 1 2; do
  [ -z "$(find "$destino" -iname quorvel.dll)" ] || { find "$destino" >&2; falha "a stand-in installed with SUBSTITUTA=0"; }
  valores=$(exporta_registro 'HKLM\Software\Leiaute de Cheque\leiaute-cheque')
  grep -qF '"Biblioteca"="C:\\fabricante\\Quorvel.dll"' <<<"$valores" &&
    grep -qF '"Substituta"="0"' <<<"$valores" ||
    { grep -a 'ColocaSubstituta\|substituta fica\|Command Line\|SUBSTITUTA\|QUORVEL' "$pasta/msiexec.log" >&2; falha "the install's values: $valores"; }
  carrega_registrando "the DLL named by QUORVEL_DLL"
  [ "$vez" = 2 ] || msiexec_qn /i "$build/$nome.msi"
done
[ "$(entradas)" = "\"DisplayVersion\"=\"$versao\"" ] || falha "Add/Remove Programs after the upgrade: $(entradas)"
msiexec_qn /x "$build/$nome.msi"
[ ! -e "$destino" ] || { find "$destino" >&2; falha "files left in $destino"; }
[ -z "$(exporta_registro 'HKLM\Software\Leiaute de Cheque')" ] || falha "the package's own key left"
rm -r "$WINEPREFIX/drive_c/fabricante"
echo "MSI installed, upgraded and uninstalled in $SECONDS s"
