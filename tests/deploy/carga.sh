#!/usr/bin/env bash
# The roll-out playbook against two local hosts, each with its own simulated printer on a
# pseudo-terminal; the second printer refuses every command. The first host's printer must
# hold every layout, the second host must fail with the program's message, alone.
# Usage: carga.sh PLAYBOOK LEIAUTE_CHEQUE SIMULADOR_ECF LIBRARY_FOLDER
set -euo pipefail
playbook=$1 programa=$2 simulador=$3 biblioteca=$4

tmp=$(mktemp -d)
pids=()
termina() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap termina EXIT

# Starts a simulator and sets `dispositivo` to its pty, the first line of its output (read with
# a bound). Not in a subshell: the trap must know every simulator to stop it.
inicia() {
  local registro=$1
  shift
  exec {saida}< <(exec "$simulador" --pty --record "$registro" "$@")
  pids+=($!)
  read -r -t 10 -u "$saida" dispositivo || { echo "simulator did not start" >&2; exit 1; }
}
inicia "$tmp/loja1.txt"
dev1=$dispositivo
inicia "$tmp/loja2.txt" --fault refuse
dev2=$dispositivo

printf '001 PRIMEIRO\r\n002 SEGUNDO\r\n003 TERCEIRO\r\n' >"$tmp/LEIAUTE.TXT"

cat >"$tmp/inventario.yml" <<FIM
all:
  vars:
    ansible_connection: local
    ansible_python_interpreter: /usr/bin/python3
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
FIM

# Offline, and nothing written outside the temporary folder; no configuration of the machine's.
: >"$tmp/ansible.cfg"
export LC_ALL=C.UTF-8 ANSIBLE_HOME="$tmp/ansible" ANSIBLE_LOCAL_TEMP="$tmp/ansible/tmp" \
  ANSIBLE_REMOTE_TEMP="$tmp/ansible/remoto" ANSIBLE_NOCOLOR=1 ANSIBLE_PIPELINING=1 ANSIBLE_RETRY_FILES_ENABLED=0 \
  ANSIBLE_GALAXY_DISABLE_GPG_VERIFY=1 ANSIBLE_CONFIG="$tmp/ansible.cfg"
status=0
ansible-playbook -i "$tmp/inventario.yml" "$playbook" -e "leiaute_arquivo=$tmp/LEIAUTE.TXT" \
  -e "leiaute_programa=$programa" >"$tmp/saida.txt" 2>&1 || status=$?
cat "$tmp/inventario.yml" "$tmp/saida.txt"

falha() {
  echo "FAIL: $*" >&2
  exit 1
}
[ "$status" -eq 2 ] || falha "ansible-playbook ended with $status, expected 2 (a host failed)"
grep -Eq '^loja1 +: ok=[0-9]+ +changed=[0-9]+ +unreachable=0 +failed=0' "$tmp/saida.txt" ||
  falha "loja1 should have succeeded"
grep -Eq '^loja2 +: ok=[0-9]+ +changed=[0-9]+ +unreachable=0 +failed=1' "$tmp/saida.txt" ||
  falha "loja2 should have failed"
grep -q 'fatal: \[loja2\]: FAILED! => {"changed": false, "msg": "O ECF não confirmou 3 de 3 comandos!!!"}' \
  "$tmp/saida.txt" || falha "loja2 should fail with the program's end message"
grep -q '"msg": "Alteração Concluída !!! (status 0)"' "$tmp/saida.txt" ||
  falha "loja1 should report its end message"
esperado=$'*38|001 PRIMEIRO\n*38|002 SEGUNDO\n*38|003 TERCEIRO'
[ "$(cat "$tmp/loja1.txt")" = "$esperado" ] || falha "loja1's printer holds: $(cat "$tmp/loja1.txt")"
[ ! -s "$tmp/loja2.txt" ] || falha "loja2's printer refuses everything, yet recorded some"
[ -f "$tmp/loja1/LEIAUTE.TXT" ] || falha "LEIAUTE.TXT not copied to loja1"
# An empty folder is stopped by the check, before anything reaches a host.
status=0
ansible-playbook -i "$tmp/inventario.yml" "$playbook" -e "leiaute_arquivo=$tmp/LEIAUTE.TXT" \
  -e "leiaute_programa=$programa" -e "leiaute_pasta=" >"$tmp/vazia.txt" 2>&1 || status=$?
[ "$status" -ne 0 ] || falha "an empty leiaute_pasta passed"
grep -q 'leiaute_pasta, quando dada, é uma pasta absoluta' "$tmp/vazia.txt" ||
  falha "an empty leiaute_pasta should be stopped by the check: $(cat "$tmp/vazia.txt")"
[ "$(cat "$tmp/loja1.txt")" = "$esperado" ] || falha "the stopped play still sent something"
echo "PASS"
