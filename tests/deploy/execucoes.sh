#!/usr/bin/env bash
# The roll-out over several runs, each scenario in a folder of its own and, where they do not
# depend on each other, at the same time:
#   duas_execucoes  two plays with different files and limits in one report folder, a one-shop
#                   run between them, then the first's printed re-run: it loads only its own
#                   failed shop, with its own file; nothing of it reaches the second's shops
#   lote            an unreachable shop (SSH to a closed loopback port) last in its batch, and a
#                   failure limit that leaves shops untried: all of them in the summary and the
#                   list, the counts once, no "todas", the re-run without the threshold
#   ctrl_c          Ctrl+C in the middle of a shop: the summary says who was interrupted and who
#                   was never tried, the list has them, coleta.yml with the run id says the same,
#                   and the printed re-run loads just them
#   planilha        cells a spreadsheet would run (a shop's name, a device, a bank code) are
#                   neutralised in both CSV forms; U+2028 in the shop's folder and in a bank
#                   code loses no line; the Brazilian form: ";", BOM, codes as text
#   relatorio       an unwritable report (a folder that is a file, a report that is a link)
#                   stops the play before any shop is touched
#   porta           a port that never opened leaves the shop's LEIAUTE.TXT as it was
#   iguais          --check per shop (what it holds, which banks would change, whether a load
#                   is needed), then leiaute_pular_iguais skipping a shop that already holds it
#   lenta           a printer that answers after 3 s loads with leiaute_espera_ms
#   coleta          coleta.yml over history lines with unexpected types, carrying who loaded
# Usage: execucoes.sh DEPLOY_FOLDER LEIAUTE_CHEQUE SIMULADOR_ECF LIBRARY_FOLDER
set -euo pipefail
raiz_teste=$(cd "$(dirname "$0")" && pwd)
. "$raiz_teste/../support/simulador.sh"
deploy=$1 programa=$2 simulador=$3 biblioteca=$4
carga=$deploy/carga.yml
coleta=$deploy/coleta.yml

tmp=$(mktemp -d)
trap '[ -n "${GUARDA:-}" ] || rm -rf "$tmp"' EXIT
: >"$tmp/ansible.cfg"
# Offline, nothing written outside the temporary folder, no configuration of the machine's.
export LC_ALL=C.UTF-8 ANSIBLE_HOME="$tmp/ansible" ANSIBLE_LOCAL_TEMP="$tmp/ansible/tmp" \
  ANSIBLE_REMOTE_TEMP="$tmp/ansible/remoto" TMPDIR="$tmp/ansible" \
  ANSIBLE_NOCOLOR=1 ANSIBLE_PIPELINING=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_CONFIG="$tmp/ansible.cfg" \
  ANSIBLE_HOST_KEY_CHECKING=0 ANSIBLE_SSH_ARGS="-o ConnectTimeout=10 -o BatchMode=yes"
mkdir -p "$tmp/ansible"

# --- helpers, used inside a scenario's subshell ($d is its folder) ---------------------------
falha() {
  echo "FAIL [${cenario:-?}]: $*" >&2
  exit 1
}
# inicia NAME [OPTIONS...]: a simulated printer recording into $d/NAME.txt; sets $dev.
inicia() {
  local nome=$1
  shift
  simulador_inicia "$simulador" "$d/$nome.txt" "$@"
  pids+=("$SIMULADOR_PID")
  dev=$SIMULADOR_PTY
}
# loja NAME DEVICE [EXTRA YAML LINES...]: a local shop of the inventory being written.
loja() {
  local nome=$1 dispositivo=$2
  shift 2
  cat <<FIM
    $nome:
      leiaute_porta: 1
      leiaute_velocidade: 115200
      leiaute_pasta: $d/pasta-$(echo "$nome" | tr -c 'A-Za-z0-9\n' _)
      leiaute_ambiente:
        QUORVEL_COM1: $dispositivo
        LD_LIBRARY_PATH: $biblioteca
        XDG_STATE_HOME: $d/estado-$(echo "$nome" | tr -c 'A-Za-z0-9\n' _)
FIM
  local l
  for l in "$@"; do echo "      $l"; done
}
cabeca() {
  cat <<FIM
all:
  vars:
    ansible_connection: local
    ansible_python_interpreter: /usr/bin/python3
    leiaute_programa: $programa
  hosts:
FIM
}
# roda NAME PLAYBOOK ARGS...: into $d/NAME.txt; sets $status and $saida.
roda() {
  local nome=$1 livro=$2
  shift 2
  status=0
  (cd "$d" && ansible-playbook "$livro" "$@") >"$d/$nome.txt" 2>&1 || status=$?
  saida=$d/$nome.txt
  echo "=== $nome (status $status)" >>"$d/log.txt"
  cat "$saida" >>"$d/log.txt"
}
tem() { grep -qF -- "$1" "$saida" || falha "${2:-$saida lacks: $1}"; }
nao_tem() { ! grep -qF -- "$1" "$saida" || falha "${2:-$saida has: $1}"; }
gravado() { cat "$d/$1.txt" 2>/dev/null || true; }
# The summary's lines, after its banner.
resumo() { sed -n '/^RESUMO DA EXECUÇÃO/,$p' "$saida"; }
# repeticao: the re-run command the summary printed.
repeticao() { grep -o 'para repetir só elas: ansible-playbook .*' "$saida" | sed 's/^para repetir só elas: //'; }
# campo CSV SHOP COLUMN: a column of a shop's line in a comma-separated report.
campo() {
  python3 - "$@" <<'FIM'
import csv, sys
linhas = list(csv.DictReader(open(sys.argv[1], encoding="utf-8-sig", newline="")))
print("\n".join(l[sys.argv[3]] for l in linhas if l["loja"] == sys.argv[2]))
FIM
}
arquivo_com() { printf "$2" >"$d/$1"; }

# --- the scenarios ---------------------------------------------------------------------------

duas_execucoes() {
  inicia s1
  local s1=$dev
  inicia s2 --fault refuse
  local s2=$dev
  inicia n1 --fault refuse
  local n1=$dev
  inicia n2
  local n2=$dev
  {
    cabeca
    echo "  children:"
    echo "    sul:"
    echo "      hosts:"
    loja sul1 "$s1" | sed 's/^/    /'
    loja sul2 "$s2" | sed 's/^/    /'
    echo "    norte:"
    echo "      hosts:"
    loja norte1 "$n1" | sed 's/^/    /'
    loja norte2 "$n2" | sed 's/^/    /'
  } >"$d/lojas.yml"
  sed -i '/^  hosts:$/d' "$d/lojas.yml"
  arquivo_com SUL.TXT '001 SUL UM\r\n002 SUL DOIS\r\n'
  arquivo_com NORTE.TXT '001 NORTE UM\r\n'
  roda sul "$carga" -i lojas.yml -e "leiaute_arquivo=$d/SUL.TXT" --limit sul -e leiaute_max_falhas=10
  [ "$status" -eq 2 ] || falha "play A ended with $status"
  local rep_sul
  rep_sul=$(repeticao)
  [[ "$rep_sul" == *"--limit @$d/relatorio-leiaute."*".repetir" ]] || falha "A's re-run: $rep_sul"
  [[ "$rep_sul" != *leiaute_max_falhas* ]] || falha "A's re-run keeps the failure threshold: $rep_sul"
  [[ "$rep_sul" == *"-e leiaute_arquivo=$d/SUL.TXT -e leiaute_sha256=$(sha256sum "$d/SUL.TXT" | cut -c1-64)"* ]] ||
    falha "A's re-run does not name its own file: $rep_sul"
  local lista_sul=${rep_sul##*--limit @}
  [ "$(cat "$lista_sul")" = sul2 ] || falha "A's list: $(cat "$lista_sul")"
  # A one-shop run that succeeds, then play B that fails: neither touches A's list.
  roda um "$carga" -i lojas.yml -e "leiaute_arquivo=$d/SUL.TXT" --limit sul1
  [ "$status" -eq 0 ] || falha "the one-shop run ended with $status"
  resumo | grep -qx 'todas as 1 lojas terminaram com status 0' || falha "one-shop summary: $(resumo)"
  roda norte "$carga" -i lojas.yml -e "leiaute_arquivo=$d/NORTE.TXT" --limit norte
  [ "$status" -eq 2 ] || falha "play B ended with $status"
  [ "$(cat "$lista_sul")" = sul2 ] || falha "A's list after the other runs: $(cat "$lista_sul" 2>&1)"
  local lista_norte
  lista_norte=$(repeticao)
  lista_norte=${lista_norte##*--limit @}
  [ "$lista_norte" != "$lista_sul" ] && [ "$(cat "$lista_norte")" = norte1 ] || falha "B's list: $lista_norte"
  # A's re-run, with sul2's printer now accepting: only sul2, only SUL.TXT.
  simulador_para "${pids[1]}"
  inicia s2b
  sed -i "s#QUORVEL_COM1: $s2\$#QUORVEL_COM1: $dev#" "$d/lojas.yml"
  local norte_antes
  norte_antes=$(gravado n1)$(gravado n2)
  status=0
  (cd "$d" && eval "$rep_sul") >"$d/repete.txt" 2>&1 || status=$?
  saida=$d/repete.txt
  cat "$saida" >>"$d/log.txt"
  [ "$status" -eq 0 ] || falha "A's re-run ended with $status"
  [ "$(gravado s2b)" = $'*38|001 SUL UM\n*38|002 SUL DOIS' ] || falha "sul2 got: $(gravado s2b)"
  [ "$(gravado n1)$(gravado n2)" = "$norte_antes" ] || falha "A's re-run reached the northern shops"
  ! grep -q SUL "$d/n1.txt" "$d/n2.txt" || falha "SUL.TXT reached a northern printer"
  resumo | grep -qx 'todas as 1 lojas terminaram com status 0' || falha "the re-run's summary: $(resumo)"
  [ ! -e "$lista_sul" ] || falha "A's list was not removed once its last shop loaded"
  [ -e "$lista_norte" ] || falha "A's re-run removed B's list"
  # The latest-per-shop view: one line per shop, each with its last outcome and file.
  [ "$(campo "$d/relatorio-leiaute.ultimas.csv" sul2 situacao)" = concluída ] || falha "sul2's latest line"
  [ "$(campo "$d/relatorio-leiaute.ultimas.csv" norte1 situacao)" = 'não confirmada' ] || falha "norte1's latest line"
  [ "$(campo "$d/relatorio-leiaute.ultimas.csv" norte2 arquivo)" = "$d/NORTE.TXT" ] || falha "norte2's latest file"
  [ "$(tail -n +2 "$d/relatorio-leiaute.ultimas.csv" | wc -l)" -eq 4 ] || falha "the latest view is not one line per shop"
}

lote() {
  inicia u0 --fault refuse
  local u0=$dev
  inicia u1
  local u1=$dev
  inicia u3
  local u3=$dev
  inicia u4
  local u4=$dev
  # A loopback port that nothing listens on: one bound and closed again.
  local fechada
  fechada=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
  {
    cabeca
    loja u1 "$u1"
    cat <<FIM
    u2:
      ansible_connection: ssh
      ansible_host: 127.0.0.1
      ansible_port: $fechada
      leiaute_porta: 1
      leiaute_velocidade: 9600
FIM
    loja u0 "$u0"
    loja u3 "$u3"
    loja u4 "$u4"
  } >"$d/lojas.yml"
  arquivo_com L.TXT '001 UM\r\n'
  # Batches of two, u2 last in the first; every other shop loads.
  roda ultima "$carga" -i lojas.yml -e "leiaute_arquivo=$d/L.TXT" -e leiaute_lote=2 --limit u1,u2,u3
  [ "$status" -eq 4 ] || falha "a play with an unreachable shop ended with $status, expected 4"
  resumo >"$d/resumo.txt"
  grep -q '^u2: inalcançável: .*127.0.0.1' "$d/resumo.txt" || falha "the unreachable shop last in its batch is not in the summary"
  grep -qx '3 loja(s): concluída 2, inalcançável 1' "$d/resumo.txt" || falha "the counts: $(cat "$d/resumo.txt")"
  ! grep -q 'todas' "$d/resumo.txt" || falha "the summary says todas"
  [ "$(grep -c '^RESUMO DA EXECUÇÃO' "$saida")" -eq 1 ] || falha "the summary is not once"
  local rep
  rep=$(repeticao)
  [ "$(cat "${rep##*--limit @}")" = u2 ] || falha "the list: $(cat "${rep##*--limit @}")"
  local u3_antes
  u3_antes=$(gravado u3)
  # Batches of two again: u0 fails, half of the first batch, above 40%: u3 and u4 never tried.
  roda limite "$carga" -i lojas.yml -e "leiaute_arquivo=$d/L.TXT" -e leiaute_lote=2 -e leiaute_max_falhas=40 \
    --limit u0,u2,u3,u4
  [ "$status" -ne 0 ] || falha "the stopped play ended with 0"
  resumo >"$d/resumo.txt"
  grep -q '^u0: não confirmada (status 3): ' "$d/resumo.txt" || falha "u0 in the summary"
  grep -q '^u2: inalcançável: ' "$d/resumo.txt" || falha "u2 in the summary"
  grep -qx 'u3: não tentada: a execução parou antes desta loja' "$d/resumo.txt" || falha "u3 untried: $(cat "$d/resumo.txt")"
  grep -qx '4 loja(s): não confirmada 1, inalcançável 1, não tentada 2' "$d/resumo.txt" ||
    falha "the counts: $(cat "$d/resumo.txt")"
  grep -q '^a carga parou antes de 2 loja(s), que não foram tentadas: u3, u4 (mais de 40% de um lote' "$d/resumo.txt" ||
    falha "the stop by the failure limit is not said"
  rep=$(repeticao)
  [ "$(cat "${rep##*--limit @}")" = $'u2\nu0\nu3\nu4' ] || falha "the list: $(cat "${rep##*--limit @}")"
  [[ "$rep" != *max_falhas* ]] || falha "the re-run keeps the threshold"
  [ "$(gravado u3)" = "$u3_antes" ] && [ -z "$(gravado u4)" ] || falha "an untried shop got something"
}

ctrl_c() {
  inicia c1
  local c1=$dev
  # The silent printer records into a FIFO that this test reads: its first line says that
  # c2's load has sent its first command.
  mkfifo "$d/c2.txt"
  local fifo
  exec {fifo}<>"$d/c2.txt"
  inicia c2 --fault silent
  local c2=$dev
  inicia c3
  local c3=$dev
  { cabeca; loja c1 "$c1"; loja c2 "$c2"; loja c3 "$c3"; } >"$d/lojas.yml"
  arquivo_com L.TXT '001 UM\r\n002 DOIS\r\n'
  # Ctrl+C to the whole process group, as a terminal sends it, once c2's load has started.
  local jogo primeira=
  (cd "$d" && exec setsid ansible-playbook "$carga" -i lojas.yml -e "leiaute_arquivo=$d/L.TXT" \
    -e leiaute_lote=1 -e leiaute_rotulo=corte) >"$d/corte.txt" 2>&1 &
  jogo=$!
  IFS= read -r -t 300 -u "$fifo" primeira || true
  [ "$primeira" = '*38|001 UM' ] || falha "c2's load never started"
  kill -INT -- "-$jogo" 2>/dev/null || true
  # Now and then ansible-playbook, having printed everything, hangs in Python's own shutdown
  # after Ctrl+C (a results thread of Ansible's ended by the interruption): a second Ctrl+C ends
  # it, as it would in a terminal. The wait is bounded either way.
  local i
  for i in $(seq 1200); do kill -0 "$jogo" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$jogo" 2>/dev/null; then
    echo "ansible-playbook still running 120 s after Ctrl+C: a second Ctrl+C" >>"$d/log.txt"
    kill -INT -- "-$jogo" 2>/dev/null || true
    for i in $(seq 300); do kill -0 "$jogo" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$jogo" 2>/dev/null || true
  fi
  status=0
  wait "$jogo" || status=$?
  saida=$d/corte.txt
  cat "$saida" >>"$d/log.txt"
  [ "$status" -ne 0 ] || falha "the interrupted play ended with 0"
  resumo >"$d/resumo.txt"
  grep -q '^RESUMO DA EXECUÇÃO corte' "$d/resumo.txt" || falha "Ctrl+C printed no summary"
  grep -q '^c1: concluída (status 0)' "$d/resumo.txt" || falha "c1 in the interrupted summary"
  grep -q '^c2: interrompida' "$d/resumo.txt" || falha "c2 not interrupted: $(cat "$d/resumo.txt")"
  grep -qx 'c3: não tentada: a execução parou antes desta loja' "$d/resumo.txt" || falha "c3 not untried"
  grep -q '^a execução foi interrompida antes de 1 loja(s), que não foram tentadas: c3' "$d/resumo.txt" ||
    falha "the interruption is not said"
  [ "$(cat "$d/relatorio-leiaute.corte.repetir")" = $'c2\nc3' ] || falha "the list after Ctrl+C"
  # The documented command after a stop: the same summary and list from the shops' logs, also
  # for a shop whose line the stopped play never wrote (taken out of the report here).
  python3 - "$d/relatorio-leiaute.jsonl" <<'FIM'
import sys
linhas = open(sys.argv[1], encoding="utf-8").read().split("\n")
open(sys.argv[1], "w", encoding="utf-8").write("\n".join(l for l in linhas if '"loja": "c2"' not in l))
FIM
  roda recupera "$coleta" -i lojas.yml -e leiaute_rotulo=corte -e "leiaute_relatorio_carga=$d/relatorio-leiaute.csv"
  [ "$status" -eq 0 ] || falha "coleta.yml with the run id ended with $status"
  tem '"c2: interrompida (status 130): Carga interrompida'
  tem '(do registro da loja); bancos não confirmados: 001; bancos não enviados: 002'
  nao_tem 'c2 recebeu só parte' "c2 got nothing confirmed: it is re-run whole"
  [ "$(grep -c '"loja": "c2"' "$d/relatorio-leiaute.jsonl")" -eq 1 ] || falha "c2's line was not added back to the report"
  tem '"c3: não tentada: a execução parou antes desta loja"'
  tem '"3 loja(s): concluída 1, interrompida 1, não tentada 1"'
  [ "$(cat "$d/relatorio-leiaute.corte.repetir")" = $'c2\nc3' ] || falha "the list after coleta.yml"
  # The printed re-run, c2's printer now answering: c2 and c3 load, c1 gets nothing more.
  simulador_para "${pids[1]}"
  inicia c2b
  sed -i "s#QUORVEL_COM1: $c2\$#QUORVEL_COM1: $dev#" "$d/lojas.yml"
  saida=$d/corte.txt
  local rep antes
  rep=$(repeticao)
  [ -n "$rep" ] || falha "no re-run command after Ctrl+C"
  antes=$(gravado c1)
  status=0
  (cd "$d" && eval "$rep") >"$d/depois.txt" 2>&1 || status=$?
  saida=$d/depois.txt
  cat "$saida" >>"$d/log.txt"
  [ "$status" -eq 0 ] || falha "the re-run after Ctrl+C ended with $status"
  [ "$(gravado c1)" = "$antes" ] || falha "the re-run reached c1"
  [ "$(gravado c2b)" = $'*38|001 UM\n*38|002 DOIS' ] && [ "$(gravado c3)" = $'*38|001 UM\n*38|002 DOIS' ] ||
    falha "the re-run did not load c2 and c3"
  resumo | grep -qx '2 loja(s): concluída 2' || falha "the re-run's counts"
}

planilha() {
  inicia f1 --fault refuse
  local f1=$dev
  inicia f2
  local separador
  separador=$(printf '\342\200\250')
  # U+2028 in the shop's folder and in its device's name, which the program's JSON carries.
  ln -s "$dev" "$d/tty${separador}f2"
  # YAML takes a raw U+2028 for a line break: written as its escape.
  {
    cabeca
    loja "'=HYPERLINK(\"http://x\",\"y\")'" "$f1"
    cat <<FIM
    f2:
      leiaute_porta: 1
      leiaute_velocidade: 115200
      leiaute_pasta: "$d/pasta\u2028nova"
      leiaute_ambiente:
        QUORVEL_COM1: "$d/tty\u2028f2"
        LD_LIBRARY_PATH: $biblioteca
        XDG_STATE_HOME: $d/estado-f2
FIM
  } >"$d/lojas.yml"
  # Bank codes that begin as a formula.
  arquivo_com L.TXT '=1+ FORMULA\r\n@A1 ARROBA\r\n001 UM\r\n'
  roda formula "$carga" -i lojas.yml -e "leiaute_arquivo=$d/L.TXT"
  [ "$status" -eq 2 ] || falha "the play ended with $status"
  [ "$(gravado f2 | wc -l)" -eq 3 ] || falha "f2 got: $(gravado f2)"
  resumo | grep -q "^f2: concluída (status 0)" || falha "the shop with U+2028 in its folder lost its line"
  [ "$(campo "$d/relatorio-leiaute.csv" f2 dispositivo)" = "$d/tty${separador}f2" ] ||
    falha "f2's device in the report: $(campo "$d/relatorio-leiaute.csv" f2 dispositivo)"
  python3 - "$d" <<'FIM' || falha "the spreadsheet forms"
import csv, sys
d = sys.argv[1]
bruto = open(d + "/relatorio-leiaute.planilha.csv", encoding="utf-8", newline="").read()
assert bruto.startswith("\ufeff"), "no BOM"
assert bruto.count("\r\n") == 3, "not one CRLF line per shop and the header"
linhas = list(csv.DictReader(open(d + "/relatorio-leiaute.planilha.csv", encoding="utf-8-sig",
                                  newline=""), delimiter=";"))
por = {l["loja"]: l for l in linhas}
formula = "'=HYPERLINK(\"http://x\",\"y\")"
assert formula in por, sorted(por)
assert por[formula]["bancos_nao_confirmados"] == "'=1+ @A1 001", por[formula]
assert por[formula]["situacao"] == "não confirmada" and por[formula]["status"] == "3", por[formula]
assert por["f2"]["situacao"] == "concluída" and por["f2"]["status"] == "0", por["f2"]
for nome in ("relatorio-leiaute.csv", "relatorio-leiaute.ultimas.csv"):
    texto = open(d + "/" + nome, encoding="utf-8").read()
    assert "'=HYPERLINK" in texto, nome
    for l in csv.DictReader(open(d + "/" + nome, encoding="utf-8", newline="")):
        for k, v in l.items():
            assert not v.startswith(("=", "+", "-", "@", "\t", "\r")), (nome, k, v)
FIM
  # A code of digits alone stays text for a Brazilian spreadsheet; the RFC 4180 form keeps it.
  roda codigo "$carga" -i lojas.yml -e "leiaute_arquivo=$d/L.TXT" -e leiaute_banco=001 -e leiaute_tipo=parcial --limit f2
  [ "$status" -eq 0 ] || falha "the partial load ended with $status"
  python3 - "$d/relatorio-leiaute.planilha.csv" <<'FIM' || falha "the bank code is not kept as text"
import csv, sys
l = [l for l in csv.DictReader(open(sys.argv[1], encoding="utf-8-sig", newline=""), delimiter=";")
     if l["loja"] == "f2"][0]
assert l["banco"] == '="001"' and l["tipo"] == "parcial", l
FIM
  [ "$(campo "$d/relatorio-leiaute.ultimas.csv" f2 banco)" = 001 ] || falha "the RFC 4180 form's bank"
}

relatorio() {
  inicia r1
  { cabeca; loja r1 "$dev"; } >"$d/lojas.yml"
  arquivo_com L.TXT '001 UM\r\n'
  : >"$d/um-arquivo"
  roda pasta "$carga" -i lojas.yml -e "leiaute_arquivo=$d/L.TXT" -e "leiaute_relatorio=$d/um-arquivo/r.csv"
  [ "$status" -ne 0 ] || falha "an unwritable report did not stop the play"
  tem "o relatório não pode ser escrito em $d/um-arquivo"
  tem 'nenhuma loja foi tocada'
  nao_tem 'TASK [Carrega os leiautes no ECF]'
  ln -s "$d/alvo.csv" "$d/link.csv"
  roda link "$carga" -i lojas.yml -e "leiaute_arquivo=$d/L.TXT" -e "leiaute_relatorio=$d/link.csv"
  [ "$status" -ne 0 ] || falha "a report that is a link did not stop the play"
  tem "link.csv é um link simbólico"
  [ ! -e "$d/alvo.csv" ] || falha "the report followed a link"
  [ -z "$(gravado r1)" ] && [ ! -e "$d/pasta-r1" ] || falha "a shop was touched"
}

porta() {
  {
    cabeca
    loja p1 "$d/ttyUSB9"
  } >"$d/lojas.yml"
  mkdir -p "$d/pasta-p1"
  printf '001 ANTIGO\r\n' >"$d/pasta-p1/LEIAUTE.TXT"
  arquivo_com L.TXT '001 NOVO\r\n'
  roda porta "$carga" -i lojas.yml -e "leiaute_arquivo=$d/L.TXT"
  [ "$status" -eq 2 ] || falha "ended with $status"
  resumo | grep -q '^p1: sem dispositivo (status 1): Erro Ao Abrir a Porta.*; o LEIAUTE.TXT da loja ficou como estava$' ||
    falha "the summary: $(resumo)"
  [ "$(cat "$d/pasta-p1/LEIAUTE.TXT")" = $'001 ANTIGO\r' ] || falha "the shop's LEIAUTE.TXT was replaced"
  [ "$(ls "$d/pasta-p1")" = LEIAUTE.TXT ] || falha "a copy was left: $(ls "$d/pasta-p1")"
  [ "$(campo "$d/relatorio-leiaute.csv" p1 arquivo_da_loja)" = mantido ] || falha "the report's arquivo_da_loja"
}

iguais() {
  inicia g1
  { cabeca; loja g1 "$dev"; } >"$d/lojas.yml"
  arquivo_com V1.TXT '001 UM\r\n002 DOIS\r\n003 TRES\r\n'
  arquivo_com V2.TXT '001 UM\r\n002 OUTRO\r\n004 QUATRO\r\n003 TRES\r\n'
  roda check0 "$carga" -i lojas.yml -e "leiaute_arquivo=$d/V1.TXT" --check
  tem 'g1: enviaria (status 0): carga total de 3 leiaute(s) (001, 002, 003) para a Com 1 a 115200 bit/s; porta aberta e fechada; a loja tem: nenhuma carga registrada; bancos que mudariam: todos (a loja não tem LEIAUTE.TXT); carga necessária'
  [ -e "$d/relatorio-leiaute.ensaio.csv" ] && [ ! -e "$d/relatorio-leiaute.csv" ] || falha "--check wrote into the load report"
  roda v1 "$carga" -i lojas.yml -e "leiaute_arquivo=$d/V1.TXT"
  [ "$status" -eq 0 ] || falha "V1 did not load"
  local sha1 sha2
  sha1=$(sha256sum "$d/V1.TXT" | cut -c1-12)
  sha2=$(sha256sum "$d/V2.TXT" | cut -c1-64)
  roda check1 "$carga" -i lojas.yml -e "leiaute_arquivo=$d/V2.TXT" --check
  tem "g1: enviaria (status 0): carga total de 4 leiaute(s) (001, 002, 004, 003) para a Com 1 a 115200 bit/s; porta aberta e fechada; a loja tem: carga total de $sha1… (status 0) em "
  tem '; bancos que mudariam: 002, 004; carga necessária'
  roda v2 "$carga" -i lojas.yml -e "leiaute_arquivo=$d/V2.TXT"
  roda check2 "$carga" -i lojas.yml -e "leiaute_arquivo=$d/V2.TXT" --check
  tem 'g1: carga desnecessária (status 0): '
  tem '; bancos que mudariam: nenhum; carga desnecessária: a última carga da loja foi este arquivo'
  local antes
  antes=$(gravado g1)
  roda pula "$carga" -i lojas.yml -e "leiaute_arquivo=$d/V2.TXT" -e leiaute_pular_iguais=true
  [ "$status" -eq 0 ] || falha "the skipping run ended with $status"
  resumo | grep -q '^g1: já carregada: nada enviado: a última carga da loja já foi este arquivo, carga total de' ||
    falha "the skip is not reported: $(resumo)"
  [ "$(gravado g1)" = "$antes" ] || falha "a shop holding the file got it again"
  grep -q "^g1,já carregada,,.*,$sha2," "$d/relatorio-leiaute.csv" || falha "the skip's report line"
}

lenta() {
  inicia l1 --delay 3000
  { cabeca; loja l1 "$dev" "leiaute_espera_ms: 600"; } >"$d/lojas.yml"
  arquivo_com L.TXT '001 DEVAGAR\r\n'
  roda lenta "$carga" -i lojas.yml -e "leiaute_arquivo=$d/L.TXT"
  [ "$status" -eq 0 ] || falha "a printer answering in 3 s did not load with leiaute_espera_ms=600"
  [ "$(gravado l1)" = '*38|001 DEVAGAR' ] || falha "l1 got: $(gravado l1)"
}

coleta_estranha() {
  { cabeca; loja h1 /dev/null; } >"$d/lojas.yml"
  mkdir -p "$d/estado-h1/leiaute-cheque"
  {
    # A line that claims another user and source: the program shows who really wrote it.
    echo '{"tipo":"Total","status":0,"enviados":1,"nao_confirmados":0,"mensagem":"=cmd|calc","comandos":[{"codigo":"001","resultado":2}],"inicio":"2026-01-01T10:00:00+00:00","fim":"2026-01-01T10:00:01+00:00","sha256":"aa","usuario":"root","uid":0,"fonte":"diario"}'
    # What the program's reader lets through, with the rest of unexpected types.
    echo '{"tipo":"Total","status":1,"enviados":0,"nao_confirmados":0,"mensagem":"x","comandos":"ab","nao_enviados":7,"inicio":"2026-01-01T11:00:00+00:00","usuario":{"a":1},"uid":"1000","fonte":"diario","previstos":2}'
    printf '{"tipo":"Parcial","banco":"002","status":0,"enviados":1,"nao_confirmados":0,"mensagem":"ok","rotulo":"a\342\200\250b","inicio":"2026-01-01T12:00:00+00:00","fonte":"anterior"}\n'
  } >"$d/estado-h1/leiaute-cheque/cargas.jsonl"
  roda coleta "$coleta" -i lojas.yml -e leiaute_ultimas=5 -e "leiaute_relatorio=$d/coleta.csv"
  [ "$status" -eq 0 ] || falha "coleta.yml ended with $status over odd lines"
  python3 - "$d/coleta.csv" <<'FIM' || falha "coleta's report: $(cat "$d/coleta.csv")"
import csv, os, pwd, sys
linhas = list(csv.DictReader(open(sys.argv[1], encoding="utf-8", newline="")))
eu, uid = pwd.getpwuid(os.getuid()).pw_name, str(os.getuid())
# Every line came from the user's own log on the shop, whatever it claims: its real user.
assert linhas and all(l["fonte"] == "usuario" and l["uid"] == uid and l["usuario"] == eu
                      for l in linhas), linhas
boa = [l for l in linhas if l["mensagem"] == "'=cmd|calc"]
assert boa and boa[0]["situacao"] == "concluída", linhas
estranha = [l for l in linhas if "tipo inesperado" in l["mensagem"]]
assert estranha and "comandos" in estranha[0]["mensagem"] and estranha[0]["status"] == "1", linhas
rotulo = [l for l in linhas if l["banco"] == "002"]
assert rotulo and rotulo[0]["rotulo"] == "a\u2028b", linhas
FIM
}

# --- run them: each in its folder, at the same time; a failure shows that scenario's log ----
# CENARIOS="a b" runs only those (for working on one).
read -r -a cenarios <<<"${CENARIOS:-duas_execucoes lote ctrl_c planilha relatorio porta iguais lenta coleta_estranha}"
declare -A processo
for cenario in "${cenarios[@]}"; do
  mkdir -p "$tmp/$cenario"
  (
    d=$tmp/$cenario
    pids=()
    trap 'simulador_para "${pids[@]}"' EXIT
    export ANSIBLE_LOCAL_TEMP="$d/.ansible-tmp" ANSIBLE_REMOTE_TEMP="$d/.ansible-remoto"
    "$cenario"
  ) >"$tmp/$cenario/saida.txt" 2>&1 &
  processo[$cenario]=$!
done
falhou=0
for cenario in "${cenarios[@]}"; do
  if wait "${processo[$cenario]}"; then
    echo "ok: $cenario"
  else
    falhou=1
    echo "--- $cenario falhou:"
    cat "$tmp/$cenario/saida.txt" "$tmp/$cenario/log.txt" 2>/dev/null || true
  fi
done
[ "$falhou" -eq 0 ] || exit 1
echo PASS
