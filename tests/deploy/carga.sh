#!/usr/bin/env bash
# The roll-out playbook against local hosts, each with its own simulated printer on a
# pseudo-terminal; the second printer refuses every command, the third shop has no program.
# Checked: the load and its summary (every shop with its status, message and the banks not
# confirmed; each shop that did not load fails alone), the check of the file before any shop is
# touched (a file whose findings block a load stops the play and reaches no shop; leiaute_forca
# sends it anyway), --check (the check runs, each shop says what it would be sent, nothing is
# copied or sent), the check run on the first host when the control machine lacks the program,
# and a bad variable stopped before anything.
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
FIM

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
# roda NAME ARGS...: runs the playbook into $tmp/NAME.txt, prints it, sets $status.
roda() {
  local nome=$1
  shift
  status=0
  ansible-playbook "$playbook" "$@" >"$tmp/$nome.txt" 2>&1 || status=$?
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
[ "$status" -eq 0 ] || falha "--check ended with $status"
tem 'TASK [Roda leiaute-cheque --verifica --json]'
[ "$(grep -A1 -F 'TASK [Roda leiaute-cheque --verifica --json]' "$saida" | tail -n1)" = 'ok: [loja1 -> localhost]' ] ||
  falha "the check should run on the control machine, which has the program"
tem '"loja1: enviaria: carga total de 3 leiaute(s) (001, 002, 003) para a Com 1 a 9600 bit/s"'
tem '"loja2: enviaria: carga total de 3 leiaute(s) (001, 002, 003) para a Com 2 a 19200 bit/s"'
tem "\"loja3: sem programa: $tmp/nao-instalado/leiaute-cheque não está instalado nesta loja\""
[ ! -e "$tmp/loja1" ] && [ ! -e "$tmp/loja2" ] || falha "--check created a shop's folder"
[ -z "$(gravado loja1)$(gravado loja2)" ] || falha "--check sent something to a printer"
[ -z "$(ls -A "$tmp/ansible" | grep -v '^tmp$\|^remoto$\|^collections$' || true)" ] ||
  falha "the check's temporary folder was left behind: $(ls -A "$tmp/ansible")"
# ...and for one bank, and for a bank that the file lacks
roda check_parcial -i "$tmp/inventario.yml" -e "leiaute_arquivo=$tmp/LEIAUTE.TXT" --check \
  -e leiaute_tipo=parcial -e leiaute_banco=002
tem '"loja1: enviaria: carga parcial de 1 leiaute(s) (002) para a Com 1 a 9600 bit/s"'
roda check_sem_banco -i "$tmp/inventario.yml" -e "leiaute_arquivo=$tmp/LEIAUTE.TXT" --check \
  -e leiaute_tipo=parcial -e leiaute_banco=999
tem '"loja2: enviaria: Banco não encontrado no LEIAUTE.TXT!!!"'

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
roda informa -i "$tmp/inventario.yml" -e "leiaute_arquivo=$tmp/TAB.TXT" --check
[ "$status" -eq 0 ] || falha "a finding that does not block stopped the play ($status)"
tem '"linha 1: tabulação dentro da linha'
nao_tem '(impede a carga)'
tem '"loja1: enviaria: carga total de 2 leiaute(s) (001, 002) para a Com 1 a 9600 bit/s"'

# --- the load: loja1 loads, loja2's printer refuses, loja3 has no program; one summary
roda carga -i "$tmp/inventario.yml" -e "leiaute_arquivo=$tmp/LEIAUTE.TXT"
[ "$status" -eq 2 ] || falha "ansible-playbook ended with $status, expected 2 (a shop failed)"
recap loja1 0
recap loja2 1
recap loja3 1
tem 'TASK [Resumo de todas as lojas]'
tem '"loja1: status 0: Alteração Concluída !!!"'
tem '"loja2: status 3: O ECF não confirmou 3 de 3 comandos!!!; bancos não confirmados: 001, 002, 003"'
tem "\"loja3: sem programa: $tmp/nao-instalado/leiaute-cheque não está instalado nesta loja\""
tem 'fatal: [loja2]: FAILED! => {"changed": false, "msg": "O ECF não confirmou 3 de 3 comandos!!!"}'
nao_tem 'status 2' "a shop without the program is not a usage error"
# The summary comes once, before the shops that did not load are failed.
[ "$(grep -c 'TASK \[Resumo de todas as lojas\]' "$saida")" -eq 1 ] || falha "the summary is not one"
[ "$(grep -n 'TASK \[Resumo' "$saida" | cut -d: -f1)" -lt "$(grep -n 'fatal: \[loja2\]' "$saida" | cut -d: -f1)" ] ||
  falha "the summary should come before the failures"
esperado=$'*38|001 PRIMEIRO\n*38|002 SEGUNDO\n*38|003 TERCEIRO'
[ "$(gravado loja1)" = "$esperado" ] || falha "loja1's printer holds: $(gravado loja1)"
[ -z "$(gravado loja2)" ] || falha "loja2's printer refuses everything, yet recorded some"
[ -f "$tmp/loja1/LEIAUTE.TXT" ] || falha "LEIAUTE.TXT not copied to loja1"
[ ! -e "$tmp/loja3" ] || falha "loja3, without the program, was prepared all the same"

# --- the control machine without the program (a bare name not on its PATH): the first host,
# whose environment has it, checks the file
pasta_programa=$(dirname "$programa")
cat >"$tmp/so_na_loja.yml" <<FIM
all:
  vars:
    ansible_connection: local
    ansible_python_interpreter: /usr/bin/python3
    leiaute_programa: $(basename "$programa")
  hosts:
    loja1:
      leiaute_porta: 1
      leiaute_velocidade: 9600
      leiaute_pasta: $tmp/loja1
      leiaute_ambiente:
        PATH: $pasta_programa:/usr/bin:/bin
        QUORVEL_COM1: $dev1
        LD_LIBRARY_PATH: $biblioteca
        XDG_STATE_HOME: $tmp/estado1
FIM
! command -v "$(basename "$programa")" >/dev/null || falha "the program is on this test's own PATH"
roda primeira_loja -i "$tmp/so_na_loja.yml" -e "leiaute_arquivo=$tmp/REPETIDO.TXT" --check
[ "$status" -ne 0 ] || falha "the first host's check should have stopped the repeated code"
tem 'TASK [Procura o programa em loja1]'
[ "$(grep -A1 -F 'TASK [Roda leiaute-cheque --verifica --json]' "$saida" | tail -n1)" = 'ok: [loja1]' ] ||
  falha "the check should run on loja1, not on the control machine"
tem 'nenhuma loja foi tocada'
roda primeira_loja_limpo -i "$tmp/so_na_loja.yml" -e "leiaute_arquivo=$tmp/LEIAUTE.TXT" --check
[ "$status" -eq 0 ] || falha "the first host's check of a clean file ended with $status"
tem '"loja1: enviaria: carga total de 3 leiaute(s) (001, 002, 003) para a Com 1 a 9600 bit/s"'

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
tem '"loja1: status 0: Alteração Concluída !!!"'
# Each bank once among those not confirmed, though the file names 001 twice.
tem '"loja2: status 3: O ECF não confirmou 3 de 3 comandos!!!; bancos não confirmados: 001, 002"'
[ "$(gravado loja1)" = "$(cat "$tmp/antes_forca.txt")"$'\n*38|001 PRIMEIRO\n*38|002 SEGUNDO\n*38|001 OUTRO' ] ||
  falha "loja1's printer should hold the forced file too: $(gravado loja1)"

echo "PASS"
