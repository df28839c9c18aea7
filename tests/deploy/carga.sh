#!/usr/bin/env bash
# The roll-out playbook against local hosts, each with its own simulated printer on a
# pseudo-terminal; the second printer refuses every command, the third shop has no program,
# the fourth's device is missing and the fifth's port is held by another program.
# Checked: the load, its report (a CSV line and a JSON line per shop as each finishes) and its
# summary (every shop with its status, message and the banks not confirmed, the copy kept of the
# file it replaced, the command that re-runs the shops not at status 0, which loads only them;
# each shop that did not load fails alone), the check of the file before any shop is touched (a
# file whose findings block a load stops the play and reaches no shop; leiaute_forca sends it
# anyway), --check (the check runs, each shop opens and closes its port and says what it would
# be sent, nothing is copied or sent), the check run on a shop when the control machine lacks
# the program (also when the limit starts with a shop without it), variables stopped before
# anything (a bank given as a number), several banks in one load, a shop stopped part-way
# whose re-run sends only what it lacks, an interrupted play whose report keeps the shop that
# finished, and coleta.yml gathering each shop's log into the same report form.
# The test holds whether or not the package is installed on this machine, and writes only in
# its temporary folder.
# Usage: carga.sh PLAYBOOK LEIAUTE_CHEQUE SIMULADOR_ECF LIBRARY_FOLDER
set -euo pipefail
. "$(dirname "$0")/../support/simulador.sh"
playbook=$1 programa=$2 simulador=$3 biblioteca=$4

tmp=$(mktemp -d)
pids=()
termina() {
  simulador_para "${pids[@]}"
  rm -rf "$tmp"
}
trap termina EXIT

simulador_inicia "$simulador" "$tmp/loja1.txt"
pids+=("$SIMULADOR_PID")
dev1=$SIMULADOR_PTY
simulador_inicia "$simulador" "$tmp/loja2.txt" --fault refuse
pids+=("$SIMULADOR_PID")
dev2=$SIMULADOR_PTY
simulador_inicia "$simulador" "$tmp/loja5.txt"
pids+=("$SIMULADOR_PID")
dev5=$SIMULADOR_PTY
# Another program holds loja5's port: the stand-in's advisory lock, held by this shell.
exec {trava}<>"$dev5"
flock -n "$trava" || falha_cedo=1

printf '001 PRIMEIRO\r\n002 SEGUNDO\r\n003 TERCEIRO\r\n' >"$tmp/LEIAUTE.TXT"
# A repeated bank code: a total and a partial load would give bank 001 different layouts.
printf '001 PRIMEIRO\r\n002 SEGUNDO\r\n001 OUTRO\r\n' >"$tmp/REPETIDO.TXT"

# The program is named for every host in the inventory (extra vars would override loja3's).
cat >"$tmp/inventario.yml" <<FIM
all:
  vars:
    ansible_connection: local
    ansible_python_interpreter: /usr/bin/python3
    leiaute_programa: $programa
  hosts:
    loja1:
      leiaute_porta: 1
      leiaute_velocidade: 9600
      leiaute_pasta: $tmp/loja1
      leiaute_ambiente:
        QUORVEL_COM1: $dev1
        LD_LIBRARY_PATH: $biblioteca
        XDG_STATE_HOME: $tmp/estado1
    loja2:
      leiaute_porta: 2
      leiaute_velocidade: 19200
      leiaute_pasta: $tmp/loja2
      leiaute_ambiente:
        QUORVEL_COM2: $dev2
        LD_LIBRARY_PATH: $biblioteca
        XDG_STATE_HOME: $tmp/estado2
    loja3:
      leiaute_porta: 1
      leiaute_velocidade: 9600
      leiaute_pasta: $tmp/loja3
      leiaute_programa: $tmp/nao-instalado/leiaute-cheque
    loja4:
      leiaute_porta: 3
      leiaute_velocidade: 9600
      leiaute_pasta: $tmp/loja4
      leiaute_ambiente:
        QUORVEL_COM3: $tmp/ttyUSB9
        LD_LIBRARY_PATH: $biblioteca
        XDG_STATE_HOME: $tmp/estado4
    loja5:
      leiaute_porta: 1
      leiaute_velocidade: 9600
      leiaute_pasta: $tmp/loja5
      leiaute_ambiente:
        QUORVEL_COM1: $dev5
        LD_LIBRARY_PATH: $biblioteca
        XDG_STATE_HOME: $tmp/estado5
FIM
relatorio=$tmp/relatorio.csv

# Offline, and nothing written outside the temporary folder; no configuration of the machine's.
: >"$tmp/ansible.cfg"
export LC_ALL=C.UTF-8 ANSIBLE_HOME="$tmp/ansible" ANSIBLE_LOCAL_TEMP="$tmp/ansible/tmp" \
  ANSIBLE_REMOTE_TEMP="$tmp/ansible/remoto" ANSIBLE_NOCOLOR=1 ANSIBLE_PIPELINING=1 ANSIBLE_RETRY_FILES_ENABLED=0 \
  ANSIBLE_GALAXY_DISABLE_GPG_VERIFY=1 ANSIBLE_CONFIG="$tmp/ansible.cfg" TMPDIR="$tmp/ansible"
mkdir -p "$tmp/ansible"

falha() {
  echo "FAIL: $*" >&2
  exit 1
}
[ -z "${falha_cedo:-}" ] || falha "could not hold loja5's port"
# roda NAME ARGS...: runs the playbook into $tmp/NAME.txt, prints it, sets $status.
roda() {
  local nome=$1
  shift
  status=0
  ansible-playbook "$playbook" -e "leiaute_relatorio=$relatorio" "$@" >"$tmp/$nome.txt" 2>&1 || status=$?
  echo "=== $nome (status $status)"
  cat "$tmp/$nome.txt"
  saida=$tmp/$nome.txt
}
tem() { grep -qF -- "$1" "$saida" || falha "${2:-the output lacks: $1}"; }
nao_tem() { ! grep -qF -- "$1" "$saida" || falha "${2:-the output has: $1}"; }
recap() { grep -Eq "^$1 +: ok=[0-9]+ +changed=[0-9]+ +unreachable=0 +failed=$2" "$saida" ||
  falha "$1 should end with failed=$2"; }
gravado() { cat "$tmp/$1.txt" 2>/dev/null; }
cat "$tmp/inventario.yml"

# --- check mode first: the check runs, each shop says what it would get, nothing moves
roda check -i "$tmp/inventario.yml" -e "leiaute_arquivo=$tmp/LEIAUTE.TXT" --check
# The shops whose port does not open, or without the program, fail the check.
[ "$status" -eq 2 ] || falha "--check ended with $status, expected 2"
tem 'TASK [Roda leiaute-cheque --verifica --json]'
[ "$(grep -A1 -F 'TASK [Roda leiaute-cheque --verifica --json]' "$saida" | tail -n1)" = 'ok: [loja1 -> localhost]' ] ||
  falha "the check should run on the control machine, which has the program"
tem "loja1: enviaria (status 0): carga total de 3 leiaute(s) (001, 002, 003) para a Com 1 a 9600 bit/s; porta aberta e fechada; a loja tem: nenhuma carga registrada"
tem "loja2: enviaria (status 0): carga total de 3 leiaute(s) (001, 002, 003) para a Com 2 a 19200 bit/s; porta aberta e fechada"
tem "loja3: sem programa: $tmp/nao-instalado/leiaute-cheque não está instalado nesta loja; instale o pacote leiaute-cheque, ou dê -e leiaute_deb="
tem "loja4: sem dispositivo (status 1): sonda: Erro Ao Abrir a Porta: Com 3 a 9600 bit/s (ECFOpenSerial devolveu -4): $tmp/ttyUSB9 não existe"
tem "loja5: porta ocupada (status 1): sonda: Erro Ao Abrir a Porta: Com 1 a 9600 bit/s (ECFOpenSerial devolveu -5): $dev5 está em uso por outro programa"
tem '5 loja(s): enviaria 2, porta ocupada 1, sem dispositivo 1, sem programa 1'
# --check writes a report of its own, never the load's.
[ -s "$tmp/relatorio.ensaio.csv" ] && [ ! -e "$relatorio" ] || falha "--check wrote into the load report"
recap loja1 0
recap loja4 1
recap loja5 1
[ ! -e "$tmp/loja1" ] && [ ! -e "$tmp/loja2" ] || falha "--check created a shop's folder"
[ -z "$(gravado loja1)$(gravado loja2)" ] || falha "--check sent something to a printer"
[ -z "$(ls -A "$tmp/ansible" | grep -v '^tmp$\|^remoto$\|^collections$' || true)" ] ||
  falha "the check's temporary folder was left behind: $(ls -A "$tmp/ansible")"
# ...and for one bank, and for a bank that the file lacks
roda check_parcial -i "$tmp/inventario.yml" -e "leiaute_arquivo=$tmp/LEIAUTE.TXT" --check \
  -e leiaute_tipo=parcial -e leiaute_banco=002
tem 'loja1: enviaria (status 0): carga parcial de 1 leiaute(s) (002) para a Com 1 a 9600 bit/s; porta aberta e fechada;'
# A bank that the file lacks is refused once, before any shop, with the codes the file has.
roda check_sem_banco -i "$tmp/inventario.yml" -e "leiaute_arquivo=$tmp/LEIAUTE.TXT" \
  -e leiaute_tipo=parcial -e leiaute_banco=999
[ "$status" -ne 0 ] || falha "a partial load of a bank the file lacks passed"
tem 'o banco 999 não está no LEIAUTE.TXT, que tem 001, 002, 003; nenhuma loja foi tocada'
nao_tem 'TASK [Carrega os leiautes no ECF]'
# A bank written as a number (YAML's 001 without quotes) is refused, saying to quote it.
relatorios() { cat "$tmp"/relatorio* 2>/dev/null | sha256sum; }
antes_numero=$(relatorios)
roda numero -i "$tmp/inventario.yml" -e "leiaute_arquivo=$tmp/LEIAUTE.TXT" \
  -e '{"leiaute_tipo": "parcial", "leiaute_banco": 1}'
[ "$status" -ne 0 ] || falha "a bank given as a number passed"
tem 'leiaute_banco é o número 1, não um código de banco (no YAML, 001 sem aspas vira 1): escreva-o entre aspas'
nao_tem 'TASK [Carrega os leiautes no ECF]'
[ "$(relatorios)" = "$antes_numero" ] || falha "a refused play wrote to the report"

# --- a file whose findings block a load: stopped before any shop, in check mode too
for modo in carga check; do
  extra=()
  [ "$modo" = check ] && extra=(--check)
  roda "bloqueado_$modo" -i "$tmp/inventario.yml" -e "leiaute_arquivo=$tmp/REPETIDO.TXT" "${extra[@]}"
  [ "$status" -ne 0 ] || falha "a file with a repeated bank code passed the check ($modo)"
  tem 'nenhuma loja foi tocada; corrija o arquivo, ou defina leiaute_forca=true para enviar assim mesmo'
  tem '"linha 3: código de banco \"001\" repetido'
  nao_tem 'TASK [Copia o LEIAUTE.TXT]' "the play went on past the check ($modo)"
  [ ! -e "$tmp/loja1" ] || falha "a blocked file reached a shop's folder ($modo)"
  [ -z "$(gravado loja1)$(gravado loja2)" ] || falha "a blocked file reached a printer ($modo)"
done

# --- findings that do not block are shown, and the play goes on
printf '001 COM\tTAB\r\n002 SEGUNDO\r\n' >"$tmp/TAB.TXT"
roda informa -i "$tmp/inventario.yml" -e "leiaute_arquivo=$tmp/TAB.TXT" --check --limit loja1,loja2
[ "$status" -eq 0 ] || falha "a finding that does not block stopped the play ($status)"
tem '"linha 1: tabulação dentro da linha'
nao_tem '(impede a carga)'
tem "loja1: enviaria (status 0): carga total de 2 leiaute(s) (001, 002) para a Com 1 a 9600 bit/s; porta aberta e fechada;"

# --- the load: loja1 loads, loja2's printer refuses, loja3 has no program, loja4's device is
# missing, loja5's port is busy; one summary, one report (--check's lines set aside)
rm -f "$tmp"/relatorio*
roda carga -i "$tmp/inventario.yml" -e "leiaute_arquivo=$tmp/LEIAUTE.TXT"
[ "$status" -eq 2 ] || falha "ansible-playbook ended with $status, expected 2 (a shop failed)"
recap loja1 0
recap loja2 1
recap loja3 1
recap loja4 1
recap loja5 1
tem 'RESUMO DA EXECUÇÃO '
tem 'loja1: concluída (status 0): Alteração Concluída !!!'
# A printer that refuses every command gets a hint at the cause; its shop's file stays.
tem 'loja2: não confirmada (status 3): O ECF não confirmou 3 de 3 comandos!!!; o ECF recusou todos os comandos que respondeu: a ligação funciona'
tem '; bancos não confirmados: 001, 002, 003; o LEIAUTE.TXT da loja ficou como estava'
tem "loja3: sem programa: $tmp/nao-instalado/leiaute-cheque não está instalado nesta loja"
tem "loja4: sem dispositivo (status 1): Erro Ao Abrir a Porta: Com 3 a 9600 bit/s (ECFOpenSerial devolveu -4): $tmp/ttyUSB9 não existe"
tem '5 loja(s): concluída 1, não confirmada 1, porta ocupada 1, sem dispositivo 1, sem programa 1'
echo "--- $relatorio"
cat "$relatorio"
# The report: a header, then one line per shop in CSV and in JSON lines.
[ "$(head -n1 "$relatorio")" = 'loja,situacao,status,mensagem,arquivo,sha256,tipo,banco,dispositivo,enviados,total,bancos_nao_confirmados,bancos_nao_enviados,arquivo_da_loja,copia,inicio,fim,rotulo' ] ||
  falha "the report's header: $(head -n1 "$relatorio")"
[ "$(wc -l <"$relatorio")" -eq 6 ] && [ "$(wc -l <"$tmp/relatorio.jsonl")" -eq 5 ] ||
  falha "the report should hold five shops: $(cat "$relatorio")"
soma=$(sha256sum "$tmp/LEIAUTE.TXT" | cut -d' ' -f1)
linha_de() { python3 -c 'import json, sys
for l in open(sys.argv[1]):
    j = json.loads(l)
    if j["loja"] == sys.argv[2]: print(json.dumps([j[k] for k in sys.argv[3:]], ensure_ascii=False))' "$tmp/relatorio.jsonl" "$@"; }
[ "$(linha_de loja1 dispositivo tipo status enviados sha256)" = "[\"$dev1\", \"total\", 0, 3, \"$soma\"]" ] ||
  falha "loja1's report line: $(linha_de loja1 dispositivo tipo status enviados sha256)"
[ "$(linha_de loja2 status bancos_nao_confirmados)" = '[3, ["001", "002", "003"]]' ] ||
  falha "loja2's report line: $(linha_de loja2 status bancos_nao_confirmados)"
[ "$(linha_de loja3 situacao status)" = '["sem programa", null]' ] || falha "loja3's report line"
grep -q "^loja5,porta ocupada,1,Erro Ao Abrir a Porta" "$relatorio" || falha "loja5's CSV line: $(cat "$relatorio")"
rotulo=$(linha_de loja1 rotulo)
[ "$(linha_de loja4 rotulo)" = "$rotulo" ] && [ "$rotulo" != '[""]' ] || falha "one run id for every shop: $rotulo"
# The run id reaches the shop's own log.
grep -qF "\"rotulo\":${rotulo:1:-1}" "$tmp/estado1/leiaute-cheque/cargas.jsonl" || falha "loja1's log lacks the run id"
# The command that re-runs the shops not at status 0, and their list.
repetir=$(sed -n 's/^.* sem status 0; para repetir só elas: //p' "$saida")
[ -n "$repetir" ] || falha "the summary gives no re-run command"
id=${rotulo:2:-2}
lista=$tmp/relatorio.$id.repetir
[[ "$repetir" == *"--limit @$lista" ]] || falha "the re-run command: $repetir"
[ "$(cat "$lista")" = $'loja2\nloja3\nloja4\nloja5' ] || falha "the re-run list: $(cat "$lista")"
tem 'fatal: [loja2]: FAILED! => {"changed": true, "msg": "loja2: não confirmada (status 3): O ECF não confirmou 3 de 3 comandos!!!'
nao_tem 'erro de uso' "a shop without the program is not a usage error"
# The summary comes once, at the very end, after Ansible's own recap.
[ "$(grep -c '^RESUMO DA EXECUÇÃO' "$saida")" -eq 1 ] || falha "the summary is not once"
[ "$(grep -n '^RESUMO DA EXECUÇÃO' "$saida" | cut -d: -f1)" -gt "$(grep -n '^PLAY RECAP' "$saida" | cut -d: -f1)" ] ||
  falha "the summary should come at the end"
esperado=$'*38|001 PRIMEIRO\n*38|002 SEGUNDO\n*38|003 TERCEIRO'
[ "$(gravado loja1)" = "$esperado" ] || falha "loja1's printer holds: $(gravado loja1)"
[ -z "$(gravado loja2)" ] || falha "loja2's printer refuses everything, yet recorded some"
[ -f "$tmp/loja1/LEIAUTE.TXT" ] || falha "LEIAUTE.TXT not copied to loja1"
[ ! -e "$tmp/loja3" ] || falha "loja3, without the program, was prepared all the same"

# --- the re-run command, with loja5's port now free: only the listed shops run, loja5 loads
flock -u "$trava"
exec {trava}>&-
antes=$(gravado loja1)
status=0
(eval "$repetir") >"$tmp/repete.txt" 2>&1 || status=$?
saida=$tmp/repete.txt
echo "=== repete (status $status)"
cat "$saida"
[ "$status" -eq 2 ] || falha "the re-run ended with $status, expected 2"
nao_tem 'loja1' "the re-run reached loja1, which had loaded"
tem 'loja5: concluída (status 0): Alteração Concluída !!!'
[ "$(gravado loja1)" = "$antes" ] || falha "the re-run sent to loja1 again"
[ "$(gravado loja5)" = "$esperado" ] || falha "loja5's printer holds: $(gravado loja5)"
# The re-run goes on with the run it repeats: loja5 leaves the first run's list too.
[ "$(cat "$lista")" = $'loja2\nloja3\nloja4' ] || falha "the first run's list after the re-run: $(cat "$lista")"
[ "$(wc -l <"$tmp/relatorio.jsonl")" -eq 9 ] || falha "the re-run's four shops were not appended to the report"

# --- the control machine without the program (a name that no PATH of this machine has, so
# the test holds with the package installed): a shop whose environment has it checks the file,
# also when the limit starts with a shop without it, and the others still load
mkdir -p "$tmp/bin"
ln -s "$programa" "$tmp/bin/leiaute-cheque-loja"
cat >"$tmp/so_na_loja.yml" <<FIM
all:
  vars:
    ansible_connection: local
    ansible_python_interpreter: /usr/bin/python3
    leiaute_programa: leiaute-cheque-loja
  hosts:
    loja3:
      leiaute_porta: 1
      leiaute_velocidade: 9600
      leiaute_pasta: $tmp/loja3
    loja1:
      leiaute_porta: 1
      leiaute_velocidade: 9600
      leiaute_pasta: $tmp/loja1
      leiaute_ambiente:
        PATH: $tmp/bin:/usr/bin:/bin
        QUORVEL_COM1: $dev1
        LD_LIBRARY_PATH: $biblioteca
        XDG_STATE_HOME: $tmp/estado1
    loja6:
      leiaute_porta: 1
      leiaute_velocidade: 9600
      leiaute_pasta: $tmp/loja6
      leiaute_ambiente:
        PATH: $tmp/antigo:/usr/bin:/bin
FIM
# loja6 has an older program: no --rotulo, no JSON, only its message.
mkdir -p "$tmp/antigo"
cat >"$tmp/antigo/leiaute-cheque-loja" <<'FIM'
#!/bin/sh
for a in "$@"; do
  [ "$a" != --rotulo ] || { echo "leiaute-cheque: opção desconhecida: --rotulo" >&2; exit 2; }
done
echo "Alteração Concluída !!!"
FIM
chmod +x "$tmp/antigo/leiaute-cheque-loja"
! command -v leiaute-cheque-loja >/dev/null || falha "the program is on this test's own PATH"
roda primeira_loja -i "$tmp/so_na_loja.yml" -e "leiaute_arquivo=$tmp/REPETIDO.TXT" --check
[ "$status" -ne 0 ] || falha "the shop's check should have stopped the repeated code"
# The first shop, loja3, lacks it too: then the others are asked, and loja1 checks it, once.
tem 'TASK [Procura o programa nas outras lojas]'
[ "$(grep -A1 -F 'TASK [Roda leiaute-cheque --verifica --json noutra loja]' "$saida" | tail -n1)" = 'ok: [loja3 -> loja1]' ] ||
  falha "the check should run on loja1, not on the control machine nor loja3"
tem 'o LEIAUTE.TXT foi verificado uma vez, em loja1: a máquina de controle não tem leiaute-cheque-loja'
tem 'nenhuma loja foi tocada'
antes=$(gravado loja1)
roda primeira_loja_limpo -i "$tmp/so_na_loja.yml" -e "leiaute_arquivo=$tmp/LEIAUTE.TXT" --limit loja3,loja1,loja6
[ "$status" -eq 2 ] || falha "the limit starting with a shop without the program ended with $status"
tem 'loja3: sem programa: leiaute-cheque-loja não está instalado nesta loja'
tem 'loja1: concluída (status 0): Alteração Concluída !!!'
tem 'loja6: concluída (status 0): Alteração Concluída !!!' "a program without JSON is reported by its status and text"
nao_tem 'NO MORE HOSTS LEFT'
[ "$(gravado loja1)" = "$antes"$'\n'"$esperado" ] || falha "loja1 was not loaded: $(gravado loja1)"

# --- an empty folder is stopped by the check of the variables, before anything reaches a host
antes=$(gravado loja1)
roda vazia -i "$tmp/inventario.yml" -e "leiaute_arquivo=$tmp/LEIAUTE.TXT" -e "leiaute_pasta="
[ "$status" -ne 0 ] || falha "an empty leiaute_pasta passed"
tem 'leiaute_pasta, quando dada, é uma pasta absoluta'
[ "$(gravado loja1)" = "$antes" ] || falha "the stopped play still sent something"

# --- leiaute_forca: the blocked file goes out, with --forca, to the shop that loads
gravado loja1 >"$tmp/antes_forca.txt"
roda forca -i "$tmp/inventario.yml" -e "leiaute_arquivo=$tmp/REPETIDO.TXT" -e leiaute_forca=true
tem '(impede a carga)' "the findings should still be shown with leiaute_forca"
tem 'loja1: concluída (status 0): Alteração Concluída !!!; o LEIAUTE.TXT anterior ficou em '
# Each bank once among those not confirmed, though the file names 001 twice; its file stays.
tem '; bancos não confirmados: 001, 002; o LEIAUTE.TXT da loja ficou como estava'
[ "$(gravado loja1)" = "$(cat "$tmp/antes_forca.txt")"$'\n*38|001 PRIMEIRO\n*38|002 SEGUNDO\n*38|001 OUTRO' ] ||
  falha "loja1's printer should hold the forced file too: $(gravado loja1)"
# The file it replaced is kept beside it, dated, and the summary says where.
copia=$(ls "$tmp/loja1"/LEIAUTE.TXT.2* 2>/dev/null)
[ "$(echo "$copia" | wc -l)" -eq 1 ] && cmp -s "$copia" "$tmp/LEIAUTE.TXT" ||
  falha "loja1's previous LEIAUTE.TXT was not kept: $(ls "$tmp/loja1")"
tem "; o LEIAUTE.TXT anterior ficou em $copia"
cmp -s "$tmp/loja1/LEIAUTE.TXT" "$tmp/REPETIDO.TXT" || falha "loja1's LEIAUTE.TXT is not the new file"

# --- a partial load runs from a file of its own: the shop's LEIAUTE.TXT keeps every line
roda parcial -i "$tmp/inventario.yml" -e "leiaute_arquivo=$tmp/LEIAUTE.TXT" --limit loja1 \
  -e leiaute_tipo=parcial -e leiaute_banco=002
tem 'loja1: concluída (status 0): Alteração Concluída !!!'
cmp -s "$tmp/loja1/LEIAUTE.TXT" "$tmp/REPETIDO.TXT" || falha "the partial load replaced the shop's file"
[ "$(gravado loja1 | tail -n1)" = '*38|002 SEGUNDO' ] || falha "the partial load sent: $(gravado loja1 | tail -n1)"

# --- an interrupted play (Ctrl+C, to the whole process group as a terminal sends it, once
# loja1 finished): the report keeps loja1's line; coleta.yml then gathers each shop's log
: >"$relatorio"
rm -f "$tmp/relatorio.jsonl"
simulador_inicia "$simulador" "$tmp/mudo.txt" --fault silent
pids+=("$SIMULADOR_PID")
sed "s#QUORVEL_COM2: $dev2#QUORVEL_COM2: $SIMULADOR_PTY#" "$tmp/inventario.yml" >"$tmp/mudo.yml"
# Its output is read as it comes: loja1's "changed" is shown after its line was appended.
exec {jogo_saida}< <(exec setsid ansible-playbook "$playbook" -i "$tmp/mudo.yml" \
  -e "leiaute_arquivo=$tmp/LEIAUTE.TXT" -e "leiaute_relatorio=$relatorio" -e leiaute_lote=1 \
  --limit loja1,loja2 2>&1)
jogo=$!
while IFS= read -r -u "$jogo_saida" linha; do
  echo "$linha" >>"$tmp/interrompida.txt"
  [ "$linha" != 'changed: [loja1]' ] || break
done
kill -INT -- "-$jogo" 2>/dev/null || true
# Now and then ansible-playbook, having printed everything, hangs in Python's own shutdown after
# Ctrl+C (a results thread of Ansible's ended by the interruption), its output still open: a
# second Ctrl+C ends it, as it would in a terminal. The wait is bounded either way.
if ! timeout 120 cat <&"$jogo_saida" >>"$tmp/interrompida.txt"; then
  echo "ansible-playbook still running 120 s after Ctrl+C: a second Ctrl+C"
  kill -INT -- "-$jogo" 2>/dev/null || true
  timeout 30 cat <&"$jogo_saida" >>"$tmp/interrompida.txt" || kill -KILL -- "-$jogo" 2>/dev/null || true
fi
exec {jogo_saida}<&-
status=0
wait "$jogo" || status=$?
echo "=== interrompida (status $status)"
cat "$tmp/interrompida.txt"
[ "$status" -ne 0 ] || falha "the interrupted play ended with 0"
grep -q '^loja1,concluída,0,Alteração Concluída !!!,' "$relatorio" || falha "the report lost loja1: $(cat "$relatorio")"

coleta=$(dirname "$playbook")/coleta.yml
status=0
ansible-playbook "$coleta" -i "$tmp/inventario.yml" -e "leiaute_relatorio=$tmp/coleta.csv" \
  -e leiaute_ultimas=2 --limit loja1,loja3 >"$tmp/coleta.txt" 2>&1 || status=$?
saida=$tmp/coleta.txt
echo "=== coleta (status $status)"
cat "$saida"
[ "$status" -eq 0 ] || falha "coleta.yml ended with $status"
[ "$(head -n1 "$tmp/coleta.csv")" = "$(head -n1 "$relatorio"),usuario,uid,fonte" ] || falha "coleta.yml's report has another form"
[ "$(grep -c '^loja1,' "$tmp/coleta.csv")" -eq 2 ] || falha "coleta.yml should give loja1's last two loads: $(cat "$tmp/coleta.csv")"
grep -q '^loja1,concluída,0,Alteração Concluída !!!,[^,]*/parcial,[0-9a-f]*,parcial,002,' "$tmp/coleta.csv" || falha "coleta.yml lacks the partial load"
grep -q '^loja3,sem programa,,' "$tmp/coleta.csv" || falha "coleta.yml lacks loja3"

# --- several banks in one partial load (leiaute_bancos): sent in the file's order
roda varios -i "$tmp/inventario.yml" -e "leiaute_arquivo=$tmp/LEIAUTE.TXT" --limit loja1 \
  -e leiaute_bancos=003,001
tem 'loja1: concluída (status 0): Alteração Concluída !!!'
[ "$(gravado loja1 | tail -n2)" = $'*38|001 PRIMEIRO\n*38|003 TERCEIRO' ] ||
  falha "the load of two banks sent: $(gravado loja1 | tail -n2)"

# --- a line that drops after the first command: the report names the bank not confirmed and
# the one not sent, and the summary's command sends just those two, to that shop alone
simulador_inicia "$simulador" "$tmp/cai.txt" --fault hangup-after:1
pids+=("$SIMULADOR_PID")
sed "s#QUORVEL_COM2: $dev2#QUORVEL_COM2: $SIMULADOR_PTY#" "$tmp/inventario.yml" >"$tmp/cai.yml"
roda cai -i "$tmp/cai.yml" -e "leiaute_arquivo=$tmp/LEIAUTE.TXT" --limit loja2
tem '; bancos não confirmados: 002; bancos não enviados: 003'
[ "$(linha_de loja2 bancos_nao_confirmados bancos_nao_enviados | tail -n1)" = '[["002"], ["003"]]' ] ||
  falha "loja2's report line: $(linha_de loja2 bancos_nao_confirmados bancos_nao_enviados)"
so_falta=$(sed -n 's/^loja2 recebeu só parte; faltam 002, 003; para enviar só o que falta: //p' "$saida")
[[ "$so_falta" == *"--limit loja2 -e '{\"leiaute_bancos\": [\"002\", \"003\"]}'" ]] ||
  falha "the command for what is missing: $so_falta"
simulador_inicia "$simulador" "$tmp/cai2.txt"
pids+=("$SIMULADOR_PID")
sed "s#QUORVEL_COM2: $dev2#QUORVEL_COM2: $SIMULADOR_PTY#" "$tmp/inventario.yml" >"$tmp/cai.yml"
status=0
(eval "$so_falta") >"$tmp/so_falta.txt" 2>&1 || status=$?
saida=$tmp/so_falta.txt
cat "$saida"
[ "$status" -eq 0 ] || falha "sending what was missing ended with $status"
[ "$(gravado cai2)" = $'*38|002 SEGUNDO\n*38|003 TERCEIRO' ] || falha "the re-run sent: $(gravado cai2)"

echo "PASS"
