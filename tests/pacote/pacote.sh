#!/usr/bin/env bash
# The Debian package as it ships: cpack builds it from BUILD_DIR into a temporary folder, it is
# unpacked with dpkg-deb -x into a temporary root, its control fields, its files and the
# unpacked program's RUNPATH are checked, and then the unpacked program is run under Xvfb against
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
for c in dpkg-deb readelf Xvfb; do command -v "$c" >/dev/null || falha "$c is not installed"; done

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

# --- the files, exactly
raiz=$tmp/raiz
dpkg-deb -x "$deb" "$raiz"
esperados=$(printf '%s\n' usr/bin/leiaute-cheque usr/bin/simulador-ecf \
  "usr/$privada/libQuorvel.so" usr/share/applications/leiaute-cheque.desktop \
  usr/share/pixmaps/leiaute-cheque.xpm | sort)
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
icone=$(chave Icon)
[ -n "$icone" ] && [ -f "$raiz/usr/share/pixmaps/$icone.xpm" ] ||
  falha "desktop entry Icon '$icone' is not the packaged icon"
head -c 9 "$raiz/usr/share/pixmaps/$icone.xpm" | grep -qx '/\* XPM \*/' ||
  falha "the icon is not an XPM image"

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
