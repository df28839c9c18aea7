#!/usr/bin/env bash
# The package's maintainer scripts, run as dpkg runs them but into this test's own root
# (DPKG_ROOT): a fresh install makes nothing; an upgrade from the layout of older versions (a
# machine-wide log in /var/log/leiaute-cheque, 2775 root:dialout, its file 0664, where any member
# of the group could put anything) leaves nothing group- or world-writable, keeps the old lines
# as cargas-anteriores.jsonl, and follows none of the links a member may have planted there; a
# purge removes what is left. Needs root (files of root's and of another user); skipped (77)
# otherwise.
#
#   mantenedor.sh POSTINST POSTRM
set -euo pipefail
postinst=$1 postrm=$2
falha() { echo "FAIL: $*" >&2; exit 1; }
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: files owned by root and by another user need root"
  exit 77
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
raiz=$tmp/raiz
pasta=$raiz/var/log/leiaute-cheque
# A stand-in for /etc/shadow (what a member would like to write) and a path that must never come
# to exist (as /etc/ld.so.preload).
segredo=$raiz/etc/shadow
ausente=$raiz/etc/ld.so.preload
linhas=$'{"tipo":"Total","inicio":"2026-01-02T03:04:05Z","mensagem":"a"}\n{"tipo":"Total","inicio":"2026-01-02T03:04:06Z","mensagem":"b"}\n'
membro=$(id -u nobody)

# A machine as the older package left it: the folder open to group dialout and its log.
antigo() {
  rm -rf "$raiz"
  mkdir -p "$pasta" "$raiz/etc"
  printf 'root:$6$segredo:19000::::::\n' >"$segredo"
  chmod 0640 "$segredo"
  chown root:dialout "$pasta"
  chmod 2775 "$pasta"
  printf '%s' "$linhas" >"$pasta/cargas.jsonl"
  chown root:dialout "$pasta/cargas.jsonl"
  chmod 0664 "$pasta/cargas.jsonl"
}
configura() { DPKG_ROOT=$raiz sh "$postinst" configure "$@"; }
# Nothing under the root is writable by the group or by others, links aside.
nada_aberto() {
  local abertos
  abertos=$(find -P "$raiz" ! -type l -perm /022 -printf '%M %u:%g %p\n')
  [ -z "$abertos" ] || falha "$1: writable by others: $abertos"
}
intacto() {
  [ "$(stat -c '%U %a' "$segredo")" = "root 640" ] || falha "$1: the secret's rights changed"
  grep -q segredo "$segredo" || falha "$1: the secret's contents changed"
  [ "$(wc -l <"$segredo")" -eq 1 ] || falha "$1: a line was appended to the secret"
  [ ! -e "$ausente" ] && [ ! -L "$ausente" ] || falha "$1: a link's target was created"
}

# A fresh install makes no folder at all.
rm -rf "$raiz"
mkdir -p "$raiz/var/log"
configura
[ ! -e "$pasta" ] || falha "a fresh install made $pasta"

# The upgrade: the folder root's, 0755; the old lines kept, root's, 0644; nothing else.
antigo
configura 1.0.0
[ "$(stat -c '%U:%G %a' "$pasta")" = "root:root 755" ] ||
  falha "upgrade: the folder is $(stat -c '%U:%G %a' "$pasta")"
[ "$(stat -c '%U:%G %a' "$pasta/cargas-anteriores.jsonl")" = "root:root 644" ] ||
  falha "upgrade: the old lines are $(stat -c '%U:%G %a' "$pasta/cargas-anteriores.jsonl")"
[ "$(cat "$pasta/cargas-anteriores.jsonl")" = "${linhas%$'\n'}" ] || falha "upgrade: lines lost"
[ "$(ls -A "$pasta")" = cargas-anteriores.jsonl ] || falha "upgrade left: $(ls -A "$pasta")"
nada_aberto upgrade
# Configured again (dpkg-reconfigure, a later upgrade): the kept lines stay as they are.
configura 1.0.0
[ "$(cat "$pasta/cargas-anteriores.jsonl")" = "${linhas%$'\n'}" ] || falha "reconfigure lost lines"
# An older version's postinst that opened the folder again (a downgrade), then this one: what
# was kept and the newer lines are both there, in order.
chown root:dialout "$pasta"
chmod 2775 "$pasta"
printf '{"tipo":"Parcial","inicio":"2026-01-03T00:00:00Z","mensagem":"c"}\n' >"$pasta/cargas.jsonl"
configura 1.0.0
[ "$(wc -l <"$pasta/cargas-anteriores.jsonl")" -eq 3 ] && grep -q '"c"' "$pasta/cargas-anteriores.jsonl" ||
  falha "after a downgrade and an upgrade: $(cat "$pasta/cargas-anteriores.jsonl")"
nada_aberto "downgrade and upgrade"

# What a member may have planted in the open folder: never followed, never kept.
#   name         what stands in the log's place
casos=(
  "link_para_arquivo:ln -s $segredo $pasta/cargas.jsonl"
  "link_pendente:ln -s $ausente $pasta/cargas.jsonl"
  "link_relativo:ln -s ../../../etc/shadow $pasta/cargas.jsonl"
  "hard_link:ln $segredo $pasta/cargas.jsonl"
  "arquivo_do_membro:install -o $membro -m 0644 /dev/null $pasta/cargas.jsonl"
  "fifo:mkfifo $pasta/cargas.jsonl"
  "pasta_do_membro:install -d -o $membro $pasta/cargas.jsonl"
  "anteriores_como_link:ln -s $segredo $pasta/cargas-anteriores.jsonl"
  "anteriores_pendente:ln -s $ausente $pasta/cargas-anteriores.jsonl"
  "outro_link_na_pasta:ln -s $segredo $pasta/cargas-anteriores.jsonl.novo"
)
for caso in "${casos[@]}"; do
  nome=${caso%%:*} planta=${caso#*:}
  antigo
  case $nome in anteriores_* | outro_*) ;; *) rm -f "$pasta/cargas.jsonl" ;; esac
  $planta
  configura 1.0.0 || falha "$nome: postinst failed"
  intacto "$nome"
  nada_aberto "$nome"
  if [ -d "$pasta" ]; then
    for f in "$pasta"/* "$pasta"/.[!.]*; do
      [ -e "$f" ] || [ -L "$f" ] || continue
      [ "$f" = "$pasta/cargas-anteriores.jsonl" ] || falha "$nome: left $f"
      [ ! -L "$f" ] && [ "$(stat -c '%u %h' "$f")" = "0 1" ] || falha "$nome: kept $(ls -l "$f")"
    done
  fi
  case $nome in
    anteriores_* | outro_*)
      [ "$(cat "$pasta/cargas-anteriores.jsonl")" = "${linhas%$'\n'}" ] || falha "$nome: lines lost" ;;
  esac
done

# A link where the folder itself should be (only root could make one): removed, not followed.
rm -rf "$raiz"
mkdir -p "$raiz/var/log" "$raiz/etc"
printf 'root:$6$segredo:19000::::::\n' >"$segredo"
chmod 0640 "$segredo"
ln -s "$raiz/etc" "$pasta"
configura 1.0.0
[ ! -e "$pasta" ] && [ ! -L "$pasta" ] || falha "the folder's link is still there"
[ "$(stat -c '%U:%G %a' "$raiz/etc")" = "root:root 755" ] || falha "the link's target changed"
intacto folder_link

# Purge removes what is left; a plain remove keeps it.
antigo
configura 1.0.0
DPKG_ROOT=$raiz sh "$postrm" remove
[ -f "$pasta/cargas-anteriores.jsonl" ] || falha "remove took the kept lines"
DPKG_ROOT=$raiz sh "$postrm" purge
[ ! -e "$pasta" ] || falha "purge left $pasta"
intacto purge

echo "mantenedor: PASS"
