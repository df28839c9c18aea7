#!/usr/bin/env bash
# Signs one Windows file in place (a program, a DLL, an installer or an MSI: Authenticode, SHA-256,
# with Debian's osslsigncode) when the environment names a certificate; does nothing otherwise.
#   assina.sh FILE DESCRIPTION
# LEIAUTE_CERTIFICADO        the code-signing certificate with its private key, a PKCS#12 file
#                            (.pfx / .p12)
# LEIAUTE_CERTIFICADO_SENHA  a file holding the PKCS#12 file's password (read by osslsigncode
#                            itself: the password is never on a command line nor printed)
# LEIAUTE_CARIMBO_URL        a time-stamping server (RFC 3161), optional: a signature with a
#                            time stamp stays valid after the certificate expires
# Run by cpack (cmake/pacote-windows.cmake) and by makensis (!finalize, !uninstfinalize).
set -euo pipefail
arquivo=$1
descricao=$2
[ -n "${LEIAUTE_CERTIFICADO:-}" ] || exit 0
falha() { echo "assina.sh: $*" >&2; exit 1; }
[ -f "$LEIAUTE_CERTIFICADO" ] && [ -r "$LEIAUTE_CERTIFICADO" ] ||
  falha "LEIAUTE_CERTIFICADO does not name a readable file"
opcoes=(-pkcs12 "$LEIAUTE_CERTIFICADO" -h sha256 -n "$descricao")
if [ -n "${LEIAUTE_CERTIFICADO_SENHA:-}" ]; then
  [ -f "$LEIAUTE_CERTIFICADO_SENHA" ] && [ -r "$LEIAUTE_CERTIFICADO_SENHA" ] ||
    falha "LEIAUTE_CERTIFICADO_SENHA does not name a readable file (it holds the password, it is not the password)"
  opcoes+=(-readpass "$LEIAUTE_CERTIFICADO_SENHA")
fi
if [ -n "${LEIAUTE_CARIMBO_URL:-}" ]; then opcoes+=(-ts "$LEIAUTE_CARIMBO_URL"); fi
command -v osslsigncode >/dev/null || falha "osslsigncode is not installed (scripts/dependencias.sh)"
assinado="$arquivo.assinado"
rm -f "$assinado"
# osslsigncode writes a new file; its own output (which never holds the password) goes to
# standard error, so that makensis and cpack show it only on a failure.
if ! osslsigncode sign "${opcoes[@]}" -in "$arquivo" -out "$assinado" >&2; then
  rm -f "$assinado"
  falha "could not sign $arquivo"
fi
mv -f "$assinado" "$arquivo"
