#!/usr/bin/env bash
# The Debian package as it ships: cpack builds it from BUILD_DIR into a temporary folder, Debian's
# checker (lintian --pedantic) must find no error and no warning in it, it is unpacked with
# dpkg-deb -x into a temporary root, its control fields, maintainer scripts and files, its
# changelog and copyright, its manual pages (English, and Brazilian Portuguese shown under a pt_BR
# locale), bash completion, sample LEIAUTE.TXT, roll-out playbook, icons, desktop entry and
# AppStream metadata, and the unpacked program's RUNPATH are checked, and then the unpacked program is run under Xvfb against
# the unpacked simulador-ecf (tests/window/janela_real.sh): first through the packaged
# libQuorvel.so, found by its RUNPATH alone, then through another copy on LD_LIBRARY_PATH, which
# must take the packaged one's place as a vendor's library would.
#
#   pacote.sh CPACK BUILD_DIR VERSION PRIVATE_LIBDIR OTHER_LIBRARY_DIR OUTPUT_DIR
#
# PRIVATE_LIBDIR is the stand-in's folder under the prefix (lib/leiaute-cheque); OTHER_LIBRARY_DIR
# holds another build of libQuorvel.so.
set -euo pipefail

cpack=$1 build=$2 versao=$3 privada=$4 outra=$5 saida=$6
aqui=$(cd "$(dirname "$0")" && pwd)
janela_real=$aqui/../window/janela_real.sh
falha() { echo "FAIL: $*" >&2; exit 1; }
for c in dpkg-deb readelf Xvfb lintian desktop-file-validate appstreamcli man groff identify compare \
  rsvg-convert localedef ansible-playbook jq; do command -v "$c" >/dev/null || falha "$c is not installed"; done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# --- build the package in a folder of its own: nothing is left in the build tree, and two
# runs never share a staging folder.
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/cpack" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; falha "cpack failed"; }
debs=("$tmp"/cpack/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || falha "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb")"

# --- Debian's checker: no error and no warning. Info and pedantic tags are shown, and the ones
# that stay are named, with why, in tests/README.md.
set +e
lintian --pedantic --display-info --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1
estado=$?
set -e
echo "lintian --pedantic --display-info:"
sed 's/^/  /' "$tmp/lintian.log"
# 2 is "an error or a warning found"; any other failure is a lintian that could not check.
[ "$estado" -eq 0 ] || [ "$estado" -eq 2 ] ||
  falha "lintian could not check the package (status $estado)"
[ "$estado" -eq 0 ] && ! grep -q '^[EW]: ' "$tmp/lintian.log" ||
  falha "lintian reports errors or warnings"

# --- control fields
campo() { dpkg-deb -f "$deb" "$1"; }
dpkg-deb -I "$deb"
[ "$(campo Package)" = leiaute-cheque ] || falha "Package is '$(campo Package)'"
[ "$(campo Version)" = "$versao" ] || falha "Version is '$(campo Version)', not $versao"
[ "$(campo Architecture)" = "$(dpkg --print-architecture)" ] ||
  falha "Architecture is '$(campo Architecture)'"
[[ $(campo Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
  falha "Maintainer is not 'Name <address>': '$(campo Maintainer)'"
descricao=$(campo Description)
[ "$(wc -l <<<"$descricao")" -ge 2 ] || falha "Description has no long text: '$descricao'"
# Depends is computed from what the binaries link: every package named must be installed here,
# and the Qt 6 libraries that the program links must be among them.
depende=$(campo Depends)
echo "Depends: $depende"
nomes=$(tr ',|' '\n\n' <<<"$depende" | sed 's/(.*)//; s/^ *//; s/ *$//' | sed '/^$/d' | sort -u)
for n in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
  grep -qx "$n" <<<"$nomes" || falha "Depends lacks $n: $depende"
done
for n in $nomes; do
  dpkg-query -W -f='${Status}' "$n" 2>/dev/null | grep -q 'install ok installed' ||
    falha "Depends names $n, which is not an installed package"
done
! grep -qi quorvel <<<"$depende" || falha "Depends asks for the private library: $depende"
# The completion scripts need bash-completion, which is only recommended.
[ "$(campo Recommends)" = "bash-completion" ] || falha "Recommends: '$(campo Recommends)'"

# --- maintainer scripts only to take the group-writable log of older versions back for root on
# upgrade, and to remove its kept lines on purge: the private library folder needs no ldconfig.
# The scripts as packaged go through the same checks as the sources (mantenedor.sh: a fresh
# install, an upgrade with links a member planted, a purge), into a root of their own.
controle=$tmp/controle
dpkg-deb -e "$deb" "$controle"
[ "$(cd "$controle" && ls | sort | tr '\n' ' ')" = "control md5sums postinst postrm " ] ||
  falha "control area holds other than control, md5sums, postinst and postrm: $(ls "$controle")"
! grep -q ldconfig "$controle/postinst" "$controle/postrm" || falha "a maintainer script runs ldconfig"
if [ "$(id -u)" -eq 0 ]; then
  "$aqui/mantenedor.sh" "$controle/postinst" "$controle/postrm" >/dev/null ||
    falha "the packaged maintainer scripts fail their checks"
fi

# --- the files, exactly
raiz=$tmp/raiz
dpkg-deb -x "$deb" "$raiz"
icones=usr/share/icons/hicolor
lados=(16 32 48 64 128)
esperados=$(
  {
    printf '%s\n' usr/bin/leiaute-cheque usr/bin/simulador-ecf "usr/$privada/libQuorvel.so" \
      usr/share/applications/leiaute-cheque.desktop \
      usr/share/doc/leiaute-cheque/copyright usr/share/doc/leiaute-cheque/changelog.gz \
      usr/share/man/man1/leiaute-cheque.1.gz usr/share/man/man1/simulador-ecf.1.gz \
      usr/share/man/pt_BR/man1/leiaute-cheque.1.gz usr/share/man/pt_BR/man1/simulador-ecf.1.gz \
      usr/share/bash-completion/completions/leiaute-cheque \
      usr/share/bash-completion/completions/simulador-ecf \
      usr/share/doc/leiaute-cheque/examples/LEIAUTE.TXT \
      usr/share/leiaute-cheque/deploy/carga.yml usr/share/leiaute-cheque/deploy/README.md \
      usr/share/leiaute-cheque/deploy/coleta.yml \
      usr/share/leiaute-cheque/deploy/action_plugins/leiaute_carga.py \
      usr/share/leiaute-cheque/deploy/action_plugins/leiaute_relatorio.py \
      usr/share/leiaute-cheque/deploy/callback_plugins/leiaute_resumo.py \
      usr/share/leiaute-cheque/deploy/filter_plugins/leiaute.py \
      usr/share/leiaute-cheque/deploy/library/leiaute_carga.py \
      usr/share/metainfo/leiaute-cheque.metainfo.xml "$icones/scalable/apps/leiaute-cheque.svg"
    for l in "${lados[@]}"; do echo "$icones/${l}x$l/apps/leiaute-cheque.png"; done
  } | sort
)
achados=$(cd "$raiz" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$achados" = "$esperados" ] ||
  falha "the package holds other files than expected:$(diff <(echo "$esperados") <(echo "$achados"))"
for f in usr/bin/leiaute-cheque usr/bin/simulador-ecf; do
  [ -x "$raiz/$f" ] || falha "$f is not executable"
done

# --- the desktop entry starts the installed program and names the installed icon
entrada=$raiz/usr/share/applications/leiaute-cheque.desktop
chave() { sed -n "s/^$1=//p" "$entrada"; }
[ "$(head -n1 "$entrada")" = '[Desktop Entry]' ] || falha "the desktop entry has no [Desktop Entry] group"
[ "$(chave Type)" = Application ] || falha "desktop entry Type is '$(chave Type)'"
exec_=$(chave Exec)
[ -x "$raiz/usr/bin/${exec_%% *}" ] || falha "desktop entry Exec '$exec_' is not a packaged program"
desktop-file-validate "$entrada" || falha "desktop-file-validate rejects the desktop entry"
# The icon is named by its theme name, and the theme holds it as a scalable drawing and at
# every size, each image as large as its folder says and the drawing's own rendering: one design.
icone=$(chave Icon)
[ "$icone" = leiaute-cheque ] || falha "desktop entry Icon is '$icone', not the theme name leiaute-cheque"
svg=$raiz/$icones/scalable/apps/$icone.svg
grep -q '<svg ' "$svg" || falha "the scalable icon is not an SVG drawing"
for l in "${lados[@]}"; do
  png=$raiz/$icones/${l}x$l/apps/$icone.png
  medida=$(identify -format '%m %wx%h' "$png") || falha "$png is not an image"
  [ "$medida" = "PNG ${l}x$l" ] || falha "$png is '$medida', not PNG ${l}x$l"
  rsvg-convert -w "$l" -h "$l" -o "$tmp/icone$l.png" "$svg" || falha "$svg does not render"
  diferentes=$(compare -metric AE "$tmp/icone$l.png" "$png" null: 2>&1) || true
  [ "$diferentes" = 0 ] || falha "the ${l}x$l icon is not the scalable drawing's rendering ($diferentes pixels differ)"
done

# --- the AppStream metadata: valid, launching the packaged desktop entry, of this version
metainfo=$raiz/usr/share/metainfo/leiaute-cheque.metainfo.xml
appstreamcli validate --no-net "$metainfo" || falha "appstreamcli rejects the AppStream metadata"
grep -q '<launchable type="desktop-id">leiaute-cheque.desktop</launchable>' "$metainfo" ||
  falha "the AppStream metadata does not launch leiaute-cheque.desktop"
grep -q "<release version=\"$versao\"" "$metainfo" ||
  falha "the AppStream metadata's release is not $versao"
for elemento in '<summary>' '<summary xml:lang="pt_BR">' '<summary xml:lang="pt">' '<p>' \
  '<p xml:lang="pt_BR">' '<p xml:lang="pt">'; do
  grep -qF "$elemento" "$metainfo" ||
    falha "the AppStream metadata has no $elemento: English and Portuguese are both owed"
done
for licenca in metadata_license project_license; do
  grep -q "<$licenca>MIT</$licenca>" "$metainfo" || falha "the AppStream $licenca is not MIT"
done

# --- changelog and copyright: the version of the package on the changelog's top entry; the
# copyright file in the machine-readable format, under the MIT licence
doc=$raiz/usr/share/doc/leiaute-cheque
topo=$(zcat "$doc/changelog.gz" | head -n1)
[[ $topo =~ ^leiaute-cheque\ \(([^\)]+)\)\  ]] || falha "changelog's top line is '$topo'"
[ "${BASH_REMATCH[1]}" = "$versao" ] ||
  falha "changelog's top entry is version ${BASH_REMATCH[1]}, the package's $versao"
# The release in the metadata is the changelog's top entry, date included.
data=$(zcat "$doc/changelog.gz" | sed -n 's/^ -- .*>  //p' | head -n1)
data=$(date -u -d "$data" +%F) || falha "changelog's top entry has no date"
grep -q "<release version=\"$versao\" date=\"$data\"" "$metainfo" ||
  falha "the AppStream release is not the changelog's $versao of $data"
[ "$(head -n1 "$doc/copyright")" = \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  falha "copyright is not in the machine-readable format"
grep -qx 'License: MIT' "$doc/copyright" || falha "copyright names no MIT licence"

# --- the manual pages, English and Brazilian Portuguese, render without a warning, and the
# simulator's names each of its options
man1=$raiz/usr/share/man/man1
for pagina in leiaute-cheque simulador-ecf; do
  for arquivo in "$man1/$pagina.1.gz" "$raiz/usr/share/man/pt_BR/man1/$pagina.1.gz"; do
    avisos=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
      "$arquivo" 2>&1 >/dev/null)
    [ -z "$avisos" ] || falha "man warns on $arquivo: $avisos"
    avisos=$(zcat "$arquivo" | groff -k -t -ww -z -man 2>&1)
    [ -z "$avisos" ] || falha "groff warns on $arquivo: $avisos"
  done
done
# man picks the page of the reader's language from the unpacked tree: Portuguese under a pt_BR
# locale (LANG, or man -L), English otherwise. The locale is built here, not taken from the
# machine.
mkdir -p "$tmp/locale"
localedef -i pt_BR -f UTF-8 "$tmp/locale/pt_BR.UTF-8" 2>"$tmp/localedef.log" ||
  { cat "$tmp/localedef.log" >&2; falha "the pt_BR.UTF-8 locale could not be built"; }
titulo() { env -u LC_ALL -u LANGUAGE LOCPATH="$tmp/locale" MANPATH="$raiz/usr/share/man" MANWIDTH=80 \
  "$@" 2>/dev/null | sed -n 3p; }
for pagina in leiaute-cheque simulador-ecf; do
  [ "$(titulo env LANG=pt_BR.UTF-8 man "$pagina")" = NOME ] ||
    falha "man $pagina under LANG=pt_BR.UTF-8 does not show the Portuguese page"
  [ "$(titulo env LANG=C.UTF-8 man -L pt_BR "$pagina")" = NOME ] ||
    falha "man -L pt_BR $pagina does not show the Portuguese page"
  [ "$(titulo env LANG=C.UTF-8 man "$pagina")" = NAME ] ||
    falha "man $pagina under LANG=C.UTF-8 does not show the English page"
done

# --- bash completion: the scripts where bash-completion loads them, each completing its program
# (the bank codes asked of the unpacked program)
"$aqui/completar.sh" "$raiz/usr/share/bash-completion/completions" "$raiz/usr/bin/leiaute-cheque"
# --- the sample layout file, clean for the unpacked program's check
"$aqui/exemplo.sh" "$raiz/usr/bin/leiaute-cheque" "$raiz/usr/share/doc/leiaute-cheque/examples/LEIAUTE.TXT"
# --- the roll-out: the playbook parses, as shipped
: >"$tmp/ansible.cfg"
ANSIBLE_HOME="$tmp/ansible" ANSIBLE_LOCAL_TEMP="$tmp/ansible/tmp" ANSIBLE_CONFIG="$tmp/ansible.cfg" \
  ansible-playbook --syntax-check -i localhost, "$raiz/usr/share/leiaute-cheque/deploy/carga.yml" \
  "$raiz/usr/share/leiaute-cheque/deploy/coleta.yml" \
  >"$tmp/ansible.log" 2>&1 || { cat "$tmp/ansible.log" >&2; falha "the shipped playbooks do not parse"; }
# The simulator's usage message lists its options and faults; the manual must name each.
set +e
uso=$("$raiz/usr/bin/simulador-ecf" --nenhuma 2>&1)
status=$?
set -e
[ "$status" -eq 2 ] || falha "simulador-ecf --nenhuma exits $status, not 2"
sinopse=${uso#*uso: }
opcoes=$(grep -oE -- '--[a-z-]+' <<<"$sinopse" | sort -u)
falhas_sim=$(sed -n 's/.*--fault \([^] ]*\).*/\1/p' <<<"$sinopse" | tr '|' '\n')
[ "$(wc -l <<<"$opcoes")" -ge 6 ] && [ "$(wc -l <<<"$falhas_sim")" -ge 5 ] ||
  falha "simulador-ecf's usage does not list its options and faults: $uso"
texto_man=$(MANWIDTH=200 man -l "$man1/simulador-ecf.1.gz" 2>/dev/null)
for nome in $opcoes $falhas_sim; do
  # A fault's count is shown as N in the usage and in the manual alike.
  grep -qF -- "$nome" <<<"$texto_man" || falha "simulador-ecf.1 does not document $nome"
done

# The program's version is the package's, and its manual names every option that --help lists.
programa_versao=$("$raiz/usr/bin/leiaute-cheque" --version)
[ "$programa_versao" = "leiaute-cheque $versao" ] ||
  falha "leiaute-cheque --version says '$programa_versao', the package is $versao"
ajuda=$("$raiz/usr/bin/leiaute-cheque" --help)
opcoes_programa=$(grep -oE -- '(^|[ ,])--?[a-zA-Z][a-z-]*' <<<"$ajuda" | grep -oE -- '--?[a-zA-Z][a-z-]*' | sort -u)
[ "$(wc -l <<<"$opcoes_programa")" -ge 10 ] ||
  falha "leiaute-cheque --help does not list its options: $ajuda"
texto_man=$(MANWIDTH=200 man -l "$man1/leiaute-cheque.1.gz" 2>/dev/null)
for nome in $opcoes_programa; do
  grep -qF -- "$nome" <<<"$texto_man" || falha "leiaute-cheque.1 does not document $nome"
done

# --- the unpacked program's RUNPATH leads to the unpacked stand-in, never to the current folder
"$aqui/runpath.sh" "$raiz/usr/bin/leiaute-cheque" "$raiz/usr/$privada"

# --- the unpacked program, in a window, through the packaged library...
mkdir -p "$saida/runpath" "$saida/ld_library_path"
"$janela_real" "$raiz/usr/bin/leiaute-cheque" "$raiz/usr/bin/simulador-ecf" "$saida/runpath" \
  "$raiz/usr/$privada"
# ...and through another copy on LD_LIBRARY_PATH, ahead of the packaged one.
[ "$(realpath "$outra/libQuorvel.so")" != "$(realpath "$raiz/usr/$privada/libQuorvel.so")" ] ||
  falha "OTHER_LIBRARY_DIR is the packaged folder itself"
"$janela_real" "$raiz/usr/bin/leiaute-cheque" "$raiz/usr/bin/simulador-ecf" \
  "$saida/ld_library_path" "$outra" --ld-library-path

echo "pacote: 1 passed, 0 failed"
