#!/usr/bin/env bash
# The 32-bit packages, made and inspected (this machine runs no 32-bit program): the installer
# is a 32-bit program that holds the 32-bit window, its console build and the stand-in; the
# window is a GUI program, the .com a console one, both 32-bit, with the icon and the manifest.
#   pacotes_32bits.sh CPACK OBJDUMP BUILD_DIR NAME   (NAME: leiaute-cheque-<version>-windows-x86)
set -euo pipefail
cpack=$1
objdump=$2
build=$3
nome=$4
falha() { echo "FAILED: $*" >&2; exit 1; }
cd "$build"
rm -f "$nome.exe"
timeout 300 "$cpack" -G NSIS >cpack-nsis.log 2>&1 || { cat cpack-nsis.log >&2; falha "cpack -G NSIS"; }
[ -f "$nome.exe" ] || falha "no $build/$nome.exe"
file "$nome.exe" | tee /dev/stderr | grep -q 'PE32 executable (GUI) Intel 80386' ||
  falha "the installer is not a 32-bit program"
# What makensis packed: CPack's staging folder, which the script takes whole (File /r), and the
# script's shortcut.
nsis=_CPack_Packages/windows-x86/NSIS
[ "$(cd "$nsis/$nome" && find . -type f | sort | tr '\n' ' ')" = \
  "./LICENSE ./Quorvel.dll ./README.md ./exemplo/LEIAUTE.TXT ./leiaute-cheque.com ./leiaute-cheque.exe " ] ||
  falha "the installer's files: $(cd "$nsis/$nome" && find . -type f | sort | tr '\n' ' ')"
grep -q 'File /r "${INST_DIR}\\\*\.\*"' "$nsis/project.nsi" || falha "the installer does not take the staging folder whole"
grep -q 'CreateShortCut "${ATALHOS}\\${TITULO}.lnk" "$INSTDIR\\leiaute-cheque.exe"' \
  "$nsis/project.nsi" || falha "no Start-menu shortcut to the window"
grep -q 'SetOutPath "$PASTA_LEIAUTE"' "$nsis/project.nsi" &&
  grep -q 'StrCpy $PASTA_LEIAUTE $DOCUMENTS' "$nsis/project.nsi" || falha "the shortcut does not start in Documents"
# The 32-bit installer takes a maker's DLL of its own machine (0x14C) as the program's.
grep -q '^!if "OFF" == "ON"' "$nsis/project.nsi" || falha "the 32-bit installer checks for 64-bit DLLs"
grep -q '^Unicode true' "$nsis/project.nsi" || falha "not a Unicode installer"
grep -q 'InstallDir "$PROGRAMFILES\\leiaute-cheque"' "$nsis/project.nsi" || falha "not into Program Files (x86)"
# Brazilian Portuguese pages alone, the project's licence, and the maker's DLL kept (the same
# script as the 64-bit installer's, which the Wine test runs).
[ "$(grep -c 'MUI_LANGUAGE' "$nsis/project.nsi")" = 1 ] && grep -q 'MUI_LANGUAGEEX ".*" "PortugueseBR"' "$nsis/project.nsi" ||
  falha "not Brazilian Portuguese alone"
grep -q 'MUI_PAGE_LICENSE ".*/LICENSE"' "$nsis/project.nsi" || falha "no licence page with LICENSE"
[ "$(grep -c 'insertmacro LeiauteGuardaDllDoFabricante' "$nsis/project.nsi")" = 3 ] ||
  falha "the maker's DLL is not set aside before the old uninstaller, the install and the uninstall"
# (grep reads here-strings: with pipefail, a grep -q that stops early would fail the pipe.)
grep -qx leiaute-cheque-substituta <<<"$(strings -el bin/Quorvel.dll)" ||
  falha "the stand-in has no version resource of its own"
for programa in bin/leiaute-cheque.exe bin/leiaute-cheque.com; do
  cabecalho=$("$objdump" -p "$programa")
  grep -q '^Magic[[:space:]]*010b' <<<"$cabecalho" || falha "$programa is not 32-bit"
done
grep -q 'Subsystem[[:space:]]*00000002' <<<"$("$objdump" -p bin/leiaute-cheque.exe)" ||
  falha "leiaute-cheque.exe is not a GUI program"
grep -q 'Subsystem[[:space:]]*00000003' <<<"$("$objdump" -p bin/leiaute-cheque.com)" ||
  falha "leiaute-cheque.com is not a console program"
# The resources: the icon and the manifest with per-monitor DPI awareness and common controls 6.
manifesto=$(strings bin/leiaute-cheque.exe | tr -d '\r' | sed -n '/<assembly/,/<\/assembly>/p')
grep -q 'Microsoft.Windows.Common-Controls' <<<"$manifesto" || falha "no common controls 6 in the manifest"
grep -q 'PerMonitorV2' <<<"$manifesto" || falha "no per-monitor DPI awareness in the manifest"
grep -q '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}' <<<"$manifesto" || falha "Windows 7 not among the manifest's systems"
grep -q '\.rsrc' <<<"$("$objdump" -h bin/leiaute-cheque.exe)" || falha "no resources"
# The 32-bit MSI, where wixl is installed: Intel platform, the 32-bit Program Files, its own
# UpgradeCode, and custom actions exported by plain name.
if command -v wixl >/dev/null && command -v msiinfo >/dev/null; then
  rm -f "$nome.msi"
  timeout 300 "$cpack" -G External >cpack-msi.log 2>&1 || { cat cpack-msi.log >&2; falha "cpack -G External"; }
  [ -f "$nome.msi" ] || falha "no $build/$nome.msi"
  grep -q '^Template: Intel;' <<<"$(msiinfo suminfo "$nome.msi")" || falha "the MSI is not for Intel (32-bit)"
  grep -q $'^UpgradeCode\t{7959EB47-E692-473E-B11A-2046DC4F23F7}' <<<"$(msiinfo export "$nome.msi" Property)" ||
    falha "not the x86 UpgradeCode"
  diretorios=$(msiinfo export "$nome.msi" Directory)
  grep -q $'^INSTALLDIR\tProgramFilesFolder\tleiaute-cheque' <<<"$diretorios" || falha "not into Program Files (x86)"
  ! grep -q ProgramFiles64Folder <<<"$diretorios" || falha "a 64-bit folder in the 32-bit MSI"
  exportadas=$("$objdump" -p msi/leiaute-msi-acoes.dll)
  grep -q '\] ColocaSubstituta$' <<<"$exportadas" && grep -q '\] RetiraSubstituta$' <<<"$exportadas" ||
    falha "the MSI's actions are not exported by plain name"
  grep -q '^Magic[[:space:]]*010b' <<<"$exportadas" || falha "the MSI's actions DLL is not 32-bit"
fi
echo "32-bit installer and programs inspected"
