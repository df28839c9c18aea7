#!/usr/bin/env bash
# The machine-wide load log as the package sets it up (its own postinst, run into this test's
# folder through DPKG_ROOT): two users of the serial-port group each append a load's line, and
# --historico shows both; a user outside the group can neither append nor empty it, and their
# load still ends as it would (the failure to write the machine's log is a warning). Needs root
# to make the users (removed at the end); as any other user it reports itself skipped (77).
#
#   registro_maquina.sh PROGRAM LIBRARY BIN_TO_LIB POSTINST
# (MANTEM=1 keeps the folder for a look afterwards; the users are removed all the same.)
set -euo pipefail
programa=$1 biblioteca=$2 bin_para_lib=$3 postinst=$4
falha() { echo "FAIL: $*" >&2; exit 1; }
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: creating users needs root"
  exit 77
fi

tmp=$(mktemp -d)
usuarios=()
limpa() {
  for u in "${usuarios[@]}"; do userdel "$u" 2>/dev/null || true; done
  [ -n "${MANTEM:-}" ] || rm -rf "$tmp"
}
trap limpa EXIT
# The users below must reach what they run: the test's own folder, open to them.
chmod 0755 "$tmp"

# The program and its private library folder, in the layout it looks for.
mkdir -p "$tmp/prog/bin/$bin_para_lib"
cp "$programa" "$tmp/prog/bin/leiaute-cheque"
cp "$biblioteca" "$tmp/prog/bin/$bin_para_lib/"
chmod -R a+rX "$tmp/prog"

# The log folder and file exactly as the package makes them.
DPKG_ROOT=$tmp/raiz sh "$postinst" configure
pasta=$tmp/raiz/var/log/leiaute-cheque
registro=$pasta/cargas.jsonl
[ "$(stat -c '%U:%G %a' "$pasta")" = "root:dialout 2775" ] ||
  falha "folder is $(stat -c '%U:%G %a' "$pasta"), not root:dialout 2775"
[ "$(stat -c '%U:%G %a %s' "$registro")" = "root:dialout 664 0" ] ||
  falha "log is $(stat -c '%U:%G %a %s' "$registro"), not an empty root:dialout 664"
chmod 0755 "$tmp/raiz" "$tmp/raiz/var" "$tmp/raiz/var/log"

# Two users of the serial ports and one outside their group, each with a folder of their own
# holding a LEIAUTE.TXT and their own log.
sufixo=$$
for papel in a b c; do
  u=lcq${papel}${sufixo}
  if [ "$papel" = c ]; then
    useradd -M -N -s /usr/sbin/nologin "$u"
  else
    useradd -M -N -s /usr/sbin/nologin -G dialout "$u"
  fi
  usuarios+=("$u")
  mkdir -p "$tmp/$papel/estado"
  printf '001 AAA\r\n002 BBB\r\n' >"$tmp/$papel/LEIAUTE.TXT"
  chown -R "$u" "$tmp/$papel"
done

# A load as user ROLE: the port's device is missing, so it fails at the open (status 1) and is
# logged without needing a printer.
carga() {
  local papel=$1
  runuser -u "lcq${papel}${sufixo}" -- env -i PATH=/usr/bin:/bin HOME="$tmp/$papel" \
    XDG_STATE_HOME="$tmp/$papel/estado" LEIAUTE_REGISTRO_MAQUINA="$registro" \
    QUORVEL_COM1="$tmp/nao-existe" \
    "$tmp/prog/bin/leiaute-cheque" --total --porta 1 --velocidade 9600 --forca -C "$tmp/$papel"
}
historico() {
  local papel=$1
  shift
  runuser -u "lcq${papel}${sufixo}" -- env -i PATH=/usr/bin:/bin HOME="$tmp/$papel" \
    XDG_STATE_HOME="$tmp/$papel/estado" LEIAUTE_REGISTRO_MAQUINA="$registro" \
    "$tmp/prog/bin/leiaute-cheque" --historico "$@"
}

for papel in a b; do
  s=0
  erros=$(carga "$papel" 2>&1 >/dev/null) || s=$?
  [ "$s" -eq 1 ] || falha "user $papel's load ended with $s, not 1: $erros"
  grep -q "Erro Ao Abrir a Porta" <<<"$erros" || falha "user $papel's load said: $erros"
  ! grep -q "Registro de cargas" <<<"$erros" || falha "user $papel could not log: $erros"
done
[ "$(wc -l <"$registro")" -eq 2 ] || falha "the machine's log has $(wc -l <"$registro") lines, not 2"
for papel in a b; do
  grep -q "\"pasta\":\"$tmp/$papel\"" "$registro" || falha "no line of user $papel's folder"
  [ "$(wc -l <"$tmp/$papel/estado/leiaute-cheque/cargas.jsonl")" -eq 1 ] ||
    falha "user $papel's own log lacks the load"
done
# Any user reads the machine's log: both loads, one of each folder.
tabela=$(historico a)
[ "$(wc -l <<<"$tabela")" -eq 3 ] || falha "--historico as user a shows: $tabela"
[ "$(historico b --json | wc -l)" -eq 2 ] || falha "--historico --json as user b"

# Outside the group: no line, the load still ends with its own status and a warning.
antes=$(sha256sum <"$registro")
s=0
erros=$(carga c 2>&1 >/dev/null) || s=$?
[ "$s" -eq 1 ] || falha "user c's load ended with $s, not 1: $erros"
grep -q "Registro de cargas da máquina não gravado" <<<"$erros" ||
  falha "user c was not told that the machine's log was not written: $erros"
[ "$(grep -c "Registro de cargas" <<<"$erros")" -eq 1 ] || falha "warned more than once: $erros"
[ "$(wc -l <"$tmp/c/estado/leiaute-cheque/cargas.jsonl")" -eq 1 ] ||
  falha "user c's own log lacks the load"
# Nor can the shell do it for them: append, empty, replace or remove.
uc=lcqc${sufixo}
! runuser -u "$uc" -- sh -c 'echo "{}" >>"$1"' sh "$registro" 2>/dev/null ||
  falha "user c appended to the machine's log"
! runuser -u "$uc" -- truncate -s 0 "$registro" 2>/dev/null || falha "user c emptied it"
! runuser -u "$uc" -- sh -c ': >"$1"' sh "$registro" 2>/dev/null || falha "user c truncated it"
! runuser -u "$uc" -- rm -f "$registro" 2>/dev/null || falha "user c removed it"
[ "$(sha256sum <"$registro")" = "$antes" ] || falha "the machine's log changed under user c"

echo "registro_maquina: PASS"
