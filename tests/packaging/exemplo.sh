#!/usr/bin/env bash
# The sample LEIAUTE.TXT shipped in the package's examples: every line ends in CR LF, its bytes
# are plain ASCII (a windows-1252 file whatever the code page), each bank code once, and the
# program's own check (--verifica, from another folder through -C) has nothing to report.
#
#   exemplo.sh LEIAUTE_CHEQUE SAMPLE
set -euo pipefail
programa=$1 exemplo=$2
falha() { echo "FAIL: $*" >&2; exit 1; }

[ -s "$exemplo" ] || falha "$exemplo is missing or empty"
! LC_ALL=C grep -q '[^[:print:]'$'\r'']' "$exemplo" || falha "$exemplo holds bytes other than printable ASCII"
linhas=$(LC_ALL=C grep -c '' "$exemplo")
com_crlf=$(LC_ALL=C grep -c $'\r$' "$exemplo")
[ "$linhas" -ge 3 ] || falha "$exemplo has $linhas lines, not a sample"
[ "$linhas" -eq "$com_crlf" ] || falha "$exemplo: $com_crlf of $linhas lines end in CR LF"
[ "$(tail -c 2 "$exemplo" | od -An -c | tr -d ' ')" = '\r\n' ] || falha "$exemplo's last line has no CR LF"
codigos=$(cut -c1-3 "$exemplo")
[ "$(sort -u <<<"$codigos" | wc -l)" -eq "$linhas" ] || falha "$exemplo repeats a bank code"

pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT
cp "$exemplo" "$pasta/LEIAUTE.TXT"
set +e
saida=$(cd / && "$programa" --verifica -C "$pasta" 2>&1)
status=$?
json=$(cd / && "$programa" --verifica --json -C "$pasta")
status_json=$?
set -e
[ "$status" -eq 0 ] || falha "--verifica finds something in the sample (status $status): $saida"
[ "$saida" = "LEIAUTE.TXT: nada a apontar" ] || falha "--verifica says: $saida"
[ "$status_json" -eq 0 ] && [ "$(jq -c .achados <<<"$json")" = '[]' ] ||
  falha "--verifica --json finds something in the sample: $json"
echo "exemplo: $linhas layouts ($(tr "\n" " " <<<"$codigos")), clean"
