#!/usr/bin/env bash
# The signing: a throwaway certificate authority and code-signing certificate made here with
# openssl (the certificate and its key in a PKCS#12 file, its password in a file of its own, as
# cmake/windows/assina.sh takes them), cpack run with them in its environment into a folder of
# the test's: every program and DLL in the ZIP and in what the installers packed, the NSIS
# installer and the MSI bear a signature that osslsigncode verifies against that authority, and
# the password shows in no output. The build's own packages are made without a certificate.
#   assinatura.sh CPACK BUILD_DIR NAME   (NAME: leiaute-cheque-<version>-windows-x64)
set -euo pipefail
cpack=$1
build=$2
nome=$3
raiz=$(cd "$(dirname "$0")/../.." && pwd)
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT
falha() { echo "FAILED: $*" >&2; exit 1; }
command -v osslsigncode >/dev/null || falha "osslsigncode is not installed (scripts/dependencias.sh)"

cd "$pasta"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ac.key -out ac.pem -days 2 \
  -subj "/CN=Leiaute de Cheque - AC de teste" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout assinante.key -out assinante.csr \
  -subj "/CN=Leiaute de Cheque - teste" 2>/dev/null
printf '%s\n' 'basicConstraints=CA:FALSE' 'keyUsage=critical,digitalSignature' \
  'extendedKeyUsage=codeSigning' >extensoes
openssl x509 -req -in assinante.csr -CA ac.pem -CAkey ac.key -CAcreateserial -days 2 \
  -extfile extensoes -out assinante.pem 2>/dev/null
senha="senha-de-teste-$RANDOM$RANDOM"
(umask 077 && printf '%s' "$senha" >senha.txt)
openssl pkcs12 -export -inkey assinante.key -in assinante.pem -certfile ac.pem \
  -passout file:senha.txt -out assinante.pfx
rm assinante.key

echo "--- cpack with the certificate"
(cd "$build" && LEIAUTE_CERTIFICADO="$pasta/assinante.pfx" LEIAUTE_CERTIFICADO_SENHA="$pasta/senha.txt" \
  timeout 900 "$cpack" -G "ZIP;NSIS;External" -B "$pasta/pacotes" >"$pasta/cpack.log" 2>&1) ||
  { cat "$pasta/cpack.log" >&2; falha "cpack with a certificate"; }
! grep -qF "$senha" "$pasta/cpack.log" || falha "the password shows in cpack's output"

verifica() {
  local saida
  saida=$(osslsigncode verify -CAfile "$pasta/ac.pem" -in "$1" 2>&1) ||
    { echo "$saida" >&2; falha "$1: no valid signature"; }
  grep -q 'Signature verification: ok' <<<"$saida" || { echo "$saida" >&2; falha "$1: not verified"; }
  grep -q 'Leiaute de Cheque - teste' <<<"$saida" || { echo "$saida" >&2; falha "$1: signed by another"; }
  echo "signed and verified: ${1#"$pasta/"}"
}
verifica "pacotes/$nome.exe"
[ -f "pacotes/$nome.msi" ] && verifica "pacotes/$nome.msi"
mkdir zip
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "pacotes/$nome.zip" zip
# What the packages carry: the ZIP's files, what makensis packed, the MSI's custom actions.
mapfile -t arquivos < <(find zip "pacotes/_CPack_Packages" -type f \( -iname '*.exe' -o -iname '*.com' -o -iname '*.dll' \) \
  ! -path "*/$nome.exe" | sort)
[ "${#arquivos[@]}" -ge 7 ] || falha "too few programs and DLLs found to check: ${arquivos[*]}"
for arquivo in "${arquivos[@]}"; do verifica "$pasta/$arquivo"; done
# The uninstaller, which the installer writes out at install time: installed silently into a
# folder of its own under Wine (the 64-bit build, which runs its tests there), read back, and
# uninstalled.
if [ -n "${WINEPREFIX:-}" ]; then
  . "$raiz/tests/windows_wine/wine.sh"
  wine_usa_prefixo "$WINEPREFIX"
  wine_para_servidor
  timeout 120 env "${WINE_LOCALE[@]}" "$WINE_BIN" "pacotes/$nome.exe" /S '/D=C:\assinatura' \
    </dev/null >wine.log 2>&1 || { cat wine.log >&2; falha "the signed installer failed under Wine"; }
  timeout 60 "$WINE_SERVIDOR" -w || falha "the installer did not end within 60 s"
  desinstalador="$WINEPREFIX/drive_c/assinatura/Uninstall.exe"
  cp "$desinstalador" Uninstall.exe
  timeout 120 env "${WINE_LOCALE[@]}" "$WINE_BIN" "$desinstalador" /S </dev/null >wine.log 2>&1 ||
    { cat wine.log >&2; falha "the uninstaller failed"; }
  timeout 60 "$WINE_SERVIDOR" -w || falha "the uninstaller did not end within 60 s"
  [ ! -e "$WINEPREFIX/drive_c/assinatura" ] || falha "the uninstaller left C:\\assinatura"
  verifica "$pasta/Uninstall.exe"
fi
# Without the variables, the same script signs nothing and says nothing.
cp "zip/$nome/Quorvel.dll" sem.dll
env -u LEIAUTE_CERTIFICADO "$raiz/cmake/windows/assina.sh" sem.dll teste
cmp sem.dll "zip/$nome/Quorvel.dll" || falha "assina.sh changed a file without a certificate"
echo "every file signed and verified"
