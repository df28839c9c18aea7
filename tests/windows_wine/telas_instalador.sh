#!/usr/bin/env bash
# Screenshots of the NSIS installer's pages, for a person to look at (not a test: ctest does not
# run it): a fresh Wine prefix of its own on an Xvfb display, the installer of this build started
# without /S, each page captured and then passed with Enter (Próximo, Concordo, Instalar,
# Concluir), then the installer run again for the update's question.
#   telas_instalador.sh INSTALLER OUTPUT_DIR   (PNG files: 1-boas-vindas.png ... 6-atualizar.png)
set -euo pipefail
. "$(dirname "$0")/wine.sh"
instalador=$(realpath "$1")
saida=$(realpath -m "$2")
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

# The screen, once it has stopped changing (polled, bounded): its PNG in $pasta/tela.png.
captura_estavel() {
  local antes="" agora
  for _ in $(seq 60); do
    import -display "$DISPLAY" -window root "$pasta/tela.png" 2>/dev/null || true
    agora=$(md5sum <"$pasta/tela.png")
    [ "$agora" = "$antes" ] && [ "$agora" != "${1:-}" ] && return 0
    antes=$agora
    sleep 0.5
  done
  echo "the screen did not settle" >&2
  return 1
}
pagina() {
  local nome=$1 anterior
  anterior=$(md5sum <"$pasta/tela.png" 2>/dev/null || true)
  captura_estavel "$anterior"
  cp "$pasta/tela.png" "$saida/$nome.png"
  echo "$saida/$nome.png"
}
enter() { xdotool key --clearmodifiers Return; }

env "${WINE_LOCALE[@]}" "$WINE_BIN" "$instalador" </dev/null >"$pasta/instalador.log" 2>&1 &
pid=$!
pagina 1-boas-vindas; enter
pagina 2-licenca; enter
pagina 3-pasta; enter
pagina 4-progresso-e-fim
# The progress page passes by itself to the last one once the files are in.
pagina 5-concluido; enter
wait "$pid" || true
env "${WINE_LOCALE[@]}" "$WINE_BIN" "$instalador" </dev/null >"$pasta/instalador2.log" 2>&1 &
pid=$!
pagina 6-atualizar
xdotool key --clearmodifiers Escape
wait "$pid" || true
