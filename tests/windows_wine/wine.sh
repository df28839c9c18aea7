# Sourced by the Windows tests: a Wine prefix of their own, made fresh, and Com ports mapped to
# devices. Needs Debian's wine64; every step that can hang is bounded.
#
#   . tests/windows_wine/wine.sh
#   wine_cria_prefixo DIR          # a fresh 64-bit prefix in DIR (removed first if there)
#   wine_usa_prefixo DIR           # the environment for running programs in it
#   wine_mapeia_com 1 /dev/pts/3   # COM1 is that device (wineserver restarted)
#   wine_executa prog.exe args...  # runs a program; its exit status
#   wine_remove_prefixo DIR        # stops its wineserver and removes DIR
#   wine_pasta_de_trabalho         # WINE_PASTA, a fresh folder removed on exit (the EXIT trap)
#   wine_simulador_em_com1 SIMULADOR PASTA [OPTIONS]  # simulador-ecf on COM1, stopped on exit
#   wine_tela_virtual PASTA        # an Xvfb display of its own as DISPLAY; WINE_XVFB_PID
#   wine_locale_pt PASTA           # WINE_LOCALE_PT: a Brazilian locale (code page 850)
#   wine_de_850 FILE               # FILE's code page 850 text as UTF-8

. "$(dirname "${BASH_SOURCE[0]}")/../support/simulador.sh"

WINE_BIN=/usr/lib/wine/wine64
WINE_SERVIDOR=/usr/lib/wine/wineserver64

wine_usa_prefixo() {
  export WINEPREFIX="$1" WINEARCH=win64 WINEDEBUG=-all
  # No Mono or Gecko installer prompts while the prefix is made; no menu entries or desktop
  # files written into $HOME for the shortcuts that an installer makes.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}

# Wine's own programs run with this locale: one that is installed on every Debian machine (with
# a locale that is not, Wine drops the high bit of every argument byte). It gives the prefix
# windows-1252 as its ANSI code page.
WINE_LOCALE=(LANG=C.UTF-8 LC_ALL=C.UTF-8)

# The command line's output redirected to a file is in the console's code page: the tests that
# read it run the program under a Brazilian locale, which gives Wine's programs the code pages of
# a Brazilian Windows (ANSI 1252, OEM and console 850), and read the output as code page 850
# (wine_de_850). The locale is built into PASTA (glibc finds it through LOCPATH). Sets
# WINE_LOCALE_PT.
wine_locale_pt() {
  mkdir -p "$1/locale"
  if ! localedef -i pt_BR -f UTF-8 "$1/locale/pt_BR.UTF-8" >"$1/localedef.log" 2>&1; then
    cat "$1/localedef.log" >&2
    echo "the pt_BR.UTF-8 locale could not be built" >&2
    return 1
  fi
  WINE_LOCALE_PT=(LOCPATH="$1/locale" LANG=pt_BR.UTF-8 LC_ALL=pt_BR.UTF-8)
}

# FILE, text the program wrote in code page 850, as UTF-8 on standard output.
wine_de_850() {
  iconv -f CP850 -t UTF-8 "$1"
}

# One server per prefix, kept running until the prefix is removed, started apart from any
# test's output: the server and Wine's helper processes (started with the first program) keep
# open the stdout and stderr they were given, so that whoever reads them (ctest) would wait for
# them to end, and the server writes its object dump there when stopped.
wine_inicia_servidor() {
  # Gives an error when the prefix has one already.
  env "${WINE_LOCALE[@]}" "$WINE_SERVIDOR" -p </dev/null >/dev/null 2>&1 || true
}

wine_para_servidor() {
  timeout 30 "$WINE_SERVIDOR" -k >/dev/null 2>&1 || true
  timeout 30 "$WINE_SERVIDOR" -w >/dev/null 2>&1 || true
}

wine_cria_prefixo() {
  wine_usa_prefixo "$1"
  rm -rf "$1"
  mkdir -p "$1"
  wine_inicia_servidor
  if ! timeout 300 env "${WINE_LOCALE[@]}" "$WINE_BIN" wineboot -i >"$1.log" 2>&1; then
    echo "wineboot failed or timed out; its output:" >&2
    cat "$1.log" >&2
    return 1
  fi
  wine_para_servidor
  [ -f "$1/system.reg" ] || { echo "no prefix made in $1" >&2; return 1; }
  # Wine does not take Debian's fonts-wine by itself: without Tahoma text falls back to a wider
  # font, without Marlett the title bar's buttons have no glyphs.
  cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf \
    /usr/share/wine/fonts/marlett.ttf "$1/drive_c/windows/Fonts/"
}

# Ports are read when the wineserver starts, hence the restart.
wine_mapeia_com() {
  wine_inicia_servidor
  timeout 60 env "${WINE_LOCALE[@]}" "$WINE_BIN" reg add 'HKLM\Software\Wine\Ports' /v "COM$1" /t REG_SZ /d "$2" /f \
    >/dev/null || { echo "could not map COM$1 to $2" >&2; return 1; }
  wine_para_servidor
}

# The program's output goes through a file for the same reason.
wine_executa() {
  [ -f "$WINEPREFIX/system.reg" ] || { echo "no Wine prefix at '$WINEPREFIX'" >&2; return 1; }
  wine_inicia_servidor
  local saida rc=0
  saida=$(mktemp)
  timeout 300 env "${WINE_LOCALE[@]}" "$WINE_BIN" "$@" </dev/null >"$saida" 2>&1 || rc=$?
  cat "$saida"
  rm -f "$saida"
  return "$rc"
}

# A test's working folder, WINE_PASTA, and the EXIT trap that removes it after stopping the
# simulator that wine_simulador_em_com1 started, if any.
wine_pasta_de_trabalho() {
  WINE_PASTA=$(mktemp -d)
  WINE_SIMULADOR_PID=
  trap wine_termina EXIT
}

wine_termina() {
  if [ -n "${WINE_SIMULADOR_PID:-}" ]; then simulador_para "$WINE_SIMULADOR_PID"; fi
  rm -rf "$WINE_PASTA"
}

# Starts SIMULADOR (simulador-ecf, a host program) on a pseudo-terminal, recording into
# PASTA/registro, and maps that pseudo-terminal as COM1. Sets WINE_SIMULADOR_PID, which the
# trap of wine_pasta_de_trabalho stops. Further arguments go to the simulator.
#   wine_simulador_em_com1 SIMULADOR PASTA [--delay MS ...]
wine_simulador_em_com1() {
  local simulador=$1 pasta=$2
  [ -x "$simulador" ] || { echo "simulador-ecf not found at $simulador (build the default preset)" >&2; return 1; }
  simulador_inicia "$simulador" "$pasta/registro" "${@:3}" || return 1
  WINE_SIMULADOR_PID=$SIMULADOR_PID
  wine_mapeia_com 1 "$SIMULADOR_PTY"
}

# A display of its own (Xvfb picks a free number and writes it to a file in PASTA), for what
# needs one: a console window, which Wine draws. The caller stops WINE_XVFB_PID.
wine_tela_virtual() {
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$1/display" 2>"$1/xvfb.log" &
  WINE_XVFB_PID=$!
  for _ in $(seq 100); do [ -s "$1/display" ] && break; sleep 0.1; done
  [ -s "$1/display" ] || { cat "$1/xvfb.log" >&2; echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$1/display")"
}

wine_remove_prefixo() {
  [ -d "$1" ] || return 0
  wine_usa_prefixo "$1"
  wine_para_servidor
  rm -rf "$1" "$1.log"
}
