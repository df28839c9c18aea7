#!/usr/bin/env bash
# The command line in a console under Wine, read back from the console's screen buffer as
# characters (leitor_console.exe runs the program in a console of its own): the Portuguese texts
# appear as such, the progress line leaves no escape behind, --help gives the Windows paths, a
# missing library names the folder it belongs in, a missing LEIAUTE.TXT the folder searched.
# Then output redirected to a file or a pipe, under a Brazilian locale: in code page 850, but
# --json in UTF-8.
#   console.sh PASTA LEITOR LEIAUTE
# PASTA holds leiaute-cheque.com and the fake Quorvel.dll; LEIAUTE is a LEIAUTE.TXT to load.
set -uo pipefail
. "$(dirname "$0")/wine.sh"
pasta_programa=$1
leitor=$2
leiaute=$3
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set: run this through ctest" >&2; exit 1; }
[ -f "$pasta_programa/leiaute-cheque.com" ] && [ -f "$pasta_programa/Quorvel.dll" ] ||
  { echo "no leiaute-cheque.com or Quorvel.dll in $pasta_programa" >&2; exit 1; }
wine_usa_prefixo "$WINEPREFIX"
wine_pasta_de_trabalho
base=$WINE_PASTA
# Wine draws a console as a window: a display of its own, and a server started with it.
WINE_XVFB_PID=
console_termina() {
  wine_para_servidor
  if [ -n "$WINE_XVFB_PID" ]; then
    kill -TERM "$WINE_XVFB_PID" 2>/dev/null || true
    wait "$WINE_XVFB_PID" 2>/dev/null || true
  fi
  wine_termina
}
trap console_termina EXIT
# A server left running by an earlier test knows no display, and would give the program a
# console without a window (no screen buffer to read): this test starts its own.
wine_para_servidor
wine_tela_virtual "$base" || exit 1
wine_inicia_servidor
falhas=0
janela_w() { echo "Z:${1//\//\\}"; }

# na_console NOME PASTA_DE_TRABALHO PROGRAMA ARGS...: the screen left in TELA ($base/NOME.txt).
na_console() {
  local nome=$1 trabalho=$2 programa=$3
  shift 3
  TELA=$base/$nome.txt
  echo "=== $nome: $(basename "$programa") $*"
  (cd "$trabalho" && timeout 150 env "${WINE_LOCALE[@]}" "$WINE_BIN" "$leitor" "$(janela_w "$TELA")" \
    "$(janela_w "$programa")" "$@" </dev/null >"$base/$nome.leitor" 2>&1)
  local rc=$?
  tr -d '\r' <"$base/$nome.leitor"
  echo "--- the console shows:"
  cat "$TELA" 2>/dev/null
  [ "$rc" = 0 ] || { echo "FAILED: $nome: the reader ended with status $rc"; falhas=$((falhas + 1)); }
}

tem() {
  if grep -qF -- "$2" "$TELA"; then
    echo "ok: $1: shows \"$2\""
  else
    echo "FAILED: $1: does not show \"$2\""
    falhas=$((falhas + 1))
  fi
}

nao_tem() {
  if [ ! -f "$TELA" ] || grep -qaF -- "$2" "$TELA"; then
    echo "FAILED: $1: shows \"$2\""
    falhas=$((falhas + 1))
  else
    echo "ok: $1: no \"$2\""
  fi
}

# Mojibake of UTF-8 read as windows-1252 or 850, and what an escape the console did not read
# leaves behind.
sem_lixo() {
  local t
  for t in 'Ã' '├' '[K' $'\x1b' '←'; do nao_tem "$1" "$t"; done
}

mkdir -p "$base/carga"
cp "$leiaute" "$base/carga/LEIAUTE.TXT"
na_console carga "$base/carga" "$pasta_programa/leiaute-cheque.com" \
  --total --porta 1 --velocidade 9600 --forca
# The progress line, redrawn in place for each command, ends as the last one drew it; the
# message follows on a line of its own (after what --forca said it overrides).
if [ "$(tail -n 2 "$TELA")" = $'Alteração do Banco: ABC  5 de 5\nAlteração Concluída !!!' ]; then
  echo "ok: carga: the progress line and the message, as such"
else
  echo "FAILED: carga: not the progress line and the message"
  falhas=$((falhas + 1))
fi
sem_lixo carga
grep -q '^status 0,' "$base/carga.leitor" || { echo "FAILED: carga: status not 0"; falhas=$((falhas + 1)); }
# The console's mode, shared with the shell that started the program, is left as it was.
grep -Eq '^status 0, output mode ([0-9]+) before, \1 after' "$base/carga.leitor" ||
  { echo "FAILED: carga: the console's mode changed"; falhas=$((falhas + 1)); }

na_console uso "$base" "$pasta_programa/leiaute-cheque.com" --totl
tem uso 'opção desconhecida'
sem_lixo uso

na_console ajuda "$base" "$pasta_programa/leiaute-cheque.com" --help
tem ajuda '%LOCALAPPDATA%\leiaute-cheque\cargas.jsonl'
tem ajuda '-C C:\Leiautes'
tem ajuda 'Alteração dos Leiautes de Cheque'
for t in XDG_STATE_HOME '~/.local' /srv/; do nao_tem ajuda "$t"; done
sem_lixo ajuda

# The program alone in a folder: the library's folder named (the .com's own).
mkdir -p "$base/sozinho" "$base/trabalho"
cp "$pasta_programa/leiaute-cheque.com" "$base/sozinho/"
cp "$leiaute" "$base/trabalho/LEIAUTE.TXT"
na_console sem_biblioteca "$base/trabalho" "$base/sozinho/leiaute-cheque.com" \
  --total --porta 1 --velocidade 9600 --forca
tem sem_biblioteca 'Coloque a Quorvel.dll na pasta do programa, ao lado de leiaute-cheque.com'
# The console is 80 columns wide: the folder may be broken over two lines.
if tr -d '\n' <"$TELA" | grep -qF "$(janela_w "$base/sozinho")"; then
  echo "ok: sem_biblioteca: names the folder"
else
  echo "FAILED: sem_biblioteca: does not name $(janela_w "$base/sozinho")"
  falhas=$((falhas + 1))
fi
sem_lixo sem_biblioteca

# No LEIAUTE.TXT where the program runs: the folder searched is named.
mkdir -p "$base/vazia"
na_console sem_arquivo "$base/vazia" "$pasta_programa/leiaute-cheque.com" \
  --total --porta 1 --velocidade 9600
tem sem_arquivo "Arquivo não encontrado: LEIAUTE.TXT na pasta $(janela_w "$base/vazia")"
sem_lixo sem_arquivo

# --- Redirected to a file or a pipe, under a Brazilian locale (Wine then takes 850 as the OEM
# and console code page, as a Brazilian Windows does): the text is in that code page, which
# more, type and Windows PowerShell 5.1 read; --json stays UTF-8. No console reader here.
mkdir -p "$base/redirecionado"
wine_locale_pt "$base" || falhas=$((falhas + 1))
red=$base/redirecionado
printf '\xc7AB LINHA\r\n001 Caf\xe9\r\n' >"$red/LEIAUTE.TXT"
# redirecionado PROGRAM ARGS...: stdout and stderr of the program, in $red/saida and $red/erros.
redirecionado() {
  (cd "$red" && timeout 60 env "${WINE_LOCALE_PT[@]}" "$WINE_BIN" "$@" </dev/null >"$red/saida" \
    2>"$red/erros")
}
# em_850 NAME FILE TEXT: FILE decoded as code page 850 holds TEXT, and is not UTF-8.
em_850() {
  # grep reads a here-string: with pipefail, a grep -q that stops at its match while iconv is
  # still writing would fail the pipe (iconv killed by SIGPIPE), now and then.
  if grep -qF -- "$3" <<<"$(wine_de_850 "$2")" && ! iconv -f UTF-8 -t UTF-8 "$2" >/dev/null 2>&1; then
    echo "ok: $1: \"$3\" in code page 850"
  else
    echo "FAILED: $1: no \"$3\" in code page 850: $(od -c "$2" | head -n 4)"
    falhas=$((falhas + 1))
  fi
}
echo "=== redirected output, pt_BR"
redirecionado "$pasta_programa/leiaute-cheque.com" --help
em_850 "--help > arquivo" "$red/saida" 'Opções:'
em_850 "--help > arquivo" "$red/saida" 'Alteração dos Leiautes de Cheque'
cp "$red/saida" "$red/ajuda"
(cd "$red" && timeout 60 env "${WINE_LOCALE_PT[@]}" "$WINE_BIN" "$pasta_programa/leiaute-cheque.com" \
  --help </dev/null 2>/dev/null | cat >"$red/cano")
cmp -s "$red/ajuda" "$red/cano" && echo "ok: --help | more: the same bytes" ||
  { echo "FAILED: --help through a pipe differs from a file"; falhas=$((falhas + 1)); }
# The GUI build, which has no console: the OEM code page.
redirecionado "$pasta_programa/leiaute-cheque.exe" --help
cmp -s "$red/ajuda" "$red/saida" && echo "ok: leiaute-cheque.exe --help > arquivo: the same bytes" ||
  { echo "FAILED: leiaute-cheque.exe --help > arquivo differs"; falhas=$((falhas + 1)); }
redirecionado "$pasta_programa/leiaute-cheque.com" --totl
em_850 "2> arquivo" "$red/erros" 'opção desconhecida'
redirecionado "$pasta_programa/leiaute-cheque.com" --verifica --json
if grep -qF '"ÇAB"' "$red/saida"; then
  echo "ok: --json > arquivo: UTF-8"
else
  echo "FAILED: --json > arquivo is not UTF-8: $(od -c "$red/saida" | head -n 4)"
  falhas=$((falhas + 1))
fi

echo "$falhas failure(s)"
[ "$falhas" = 0 ]
