#!/usr/bin/env bash
# Screenshots of the NSIS installer's pages, for a person to look at (not a test: ctest does not
# run it): a fresh Wine prefix of its own on an Xvfb display, the installer of this build started
# without /S, each page captured and then passed with its default button (Próximo, Concordo,
# Instalar, Concluir). With OLDER, an older version's installer, that one is installed silently
# first, and the first screen is the update's question, answered yes.
#   telas_instalador.sh INSTALLER OUTPUT_DIR [OLDER]
#   (PNG files: 0-atualizar.png with OLDER, 1-boas-vindas.png ... 4-concluido.png)
set -euo pipefail
. "$(dirname "$0")/wine.sh"
instalador=$(realpath "$1")
saida=$(realpath -m "$2")
antiga=${3:+$(realpath "$3")}
mkdir -p "$saida"
pasta=$(mktemp -d)
prefixo=$pasta/prefixo
XVFB_PID=
termina() {
  [ -d "$prefixo" ] && wine_remove_prefixo "$prefixo"
  if [ -n "$XVFB_PID" ]; then kill -TERM "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$pasta"
}
trap termina EXIT
wine_cria_prefixo "$prefixo"
Xvfb -displayfd 5 -screen 0 800x600x24 -nolisten tcp 5>"$pasta/display" 2>"$pasta/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$pasta/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$pasta/display")"
wine_inicia_servidor
printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
  '[HKEY_CURRENT_USER\Software\Wine\Explorer]' '"Desktop"="Default"' '' \
  '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]' '"Default"="800x600"' '' >"$pasta/tela.reg"
env "${WINE_LOCALE[@]}" "$WINE_BIN" reg import "Z:${pasta//\//\\}\\tela.reg" >/dev/null 2>&1

# The screen once it differs from the hash $1 (polled, bounded), given two seconds more to
# finish drawing (a caret may blink, so it never stops changing): its PNG in $pasta/tela.png.
captura_estavel() {
  for _ in $(seq 120); do
    import -display "$DISPLAY" -window root "$pasta/tela.png" 2>/dev/null || true
    if [ "$(md5sum <"$pasta/tela.png")" != "$1" ]; then
      sleep 2
      import -display "$DISPLAY" -window root "$pasta/tela.png"
      return 0
    fi
    sleep 0.5
  done
  echo "the screen did not change" >&2
  return 1
}
anterior=
pagina() {
  captura_estavel "$anterior"
  anterior=$(md5sum <"$pasta/tela.png")
  cp "$pasta/tela.png" "$saida/$1.png"
  echo "$saida/$1.png"
}
# The page's default button (Próximo, Concordo, Instalar, Concluir: always in the same place of
# the 800 x 600 desktop, where the installer's window is centred), clicked.
enter() { xdotool mousemove 511 467 click 1; }

if [ -n "$antiga" ]; then
  wine_para_servidor
  env "${WINE_LOCALE[@]}" "$WINE_BIN" "$antiga" /S </dev/null >"$pasta/antiga.log" 2>&1
  timeout 60 "$WINE_SERVIDOR" -w
  wine_inicia_servidor
fi
import -display "$DISPLAY" -window root "$pasta/tela.png"
anterior=$(md5sum <"$pasta/tela.png")
env "${WINE_LOCALE[@]}" "$WINE_BIN" "$instalador" </dev/null >"$pasta/instalador.log" 2>&1 &
pid=$!
if [ -n "$antiga" ]; then
  pagina 0-atualizar
  # The box's text clicked (which gives it the keys), then Enter for its default button, Yes.
  xdotool mousemove 400 290 click 1 key --clearmodifiers Return
fi
pagina 1-boas-vindas; enter
pagina 2-licenca; enter
pagina 3-pasta; enter
# The progress page passes by itself to the last one once the files are in.
pagina 4-concluido; enter
wait "$pid" || true
