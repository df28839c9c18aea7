#!/usr/bin/env bash
# Control-machine CPU per shop of the Ansible roll-out: N local-connection shops, each with its
# own simulated printer, loaded by deploy/carga.yml; /usr/bin/time of ansible-playbook (user +
# system, its children included: with local connections that is the modules and the program
# too, so the figure is an upper bound of what the control machine spends) divided by N.
# Prints figures; it is not a test. The printers are simulador-ecf's (simulator/), started here.
#
#   bench/bench_implantacao.sh [BUILD_FOLDER] [N] [PLAYBOOK]
#
# BUILD_FOLDER defaults to build/default, N to 20, PLAYBOOK to deploy/carga.yml.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$raiz/build/default}" && pwd)
n=${2:-20}
playbook=${3:-$raiz/deploy/carga.yml}
programa=$build/bin/leiaute-cheque
simulador=$build/bin/simulador-ecf
biblioteca=$build/lib/leiaute-cheque
[ -x "$programa" ] && [ -x "$simulador" ] ||
  { echo "build leiaute-cheque and simulador-ecf in $build first" >&2; exit 1; }

tmp=$(mktemp -d)
pids=()
termina() {
  local p
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap termina EXIT

# The simulated printer (simulator/): simulador-ecf --pty prints its device on its first line.
# Started straight from the build, as a shop's printer would be there.
inicia_simulador() {
  local registro=$1 saida linha=
  exec {saida}< <(exec "$simulador" --pty --record "$registro")
  pids+=("$!")
  IFS= read -r -t 10 -u "$saida" linha || true
  exec {saida}<&-
  [ -c "$linha" ] || { echo "simulador-ecf não informou o pseudo-terminal (\"$linha\")" >&2; exit 1; }
  dispositivo=$linha
}

printf '001 PRIMEIRO\r\n002 SEGUNDO\r\n003 TERCEIRO\r\n' >"$tmp/LEIAUTE.TXT"
{
  echo "all:"
  echo "  vars:"
  echo "    ansible_connection: local"
  echo "    ansible_python_interpreter: /usr/bin/python3"
  echo "    leiaute_programa: $programa"
  echo "  hosts:"
} >"$tmp/inventario.yml"
for i in $(seq 1 "$n"); do
  inicia_simulador "$tmp/ecf$i.txt"
  cat >>"$tmp/inventario.yml" <<FIM
    loja$i:
      leiaute_porta: 1
      leiaute_velocidade: 115200
      leiaute_pasta: $tmp/loja$i
      leiaute_ambiente:
        QUORVEL_COM1: $dispositivo
        LD_LIBRARY_PATH: $biblioteca
        XDG_STATE_HOME: $tmp/estado$i
FIM
done

: >"$tmp/ansible.cfg"
export LC_ALL=C.UTF-8 ANSIBLE_HOME="$tmp/ansible" ANSIBLE_LOCAL_TEMP="$tmp/ansible/tmp" \
  ANSIBLE_REMOTE_TEMP="$tmp/ansible/remoto" ANSIBLE_NOCOLOR=1 ANSIBLE_PIPELINING=1 \
  ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_CONFIG="$tmp/ansible.cfg" TMPDIR="$tmp/ansible"
mkdir -p "$tmp/ansible"

status=0
/usr/bin/time -f '%U %S %e' -o "$tmp/tempo" ansible-playbook -i "$tmp/inventario.yml" "$playbook" \
  -e "leiaute_arquivo=$tmp/LEIAUTE.TXT" -e "leiaute_relatorio=$tmp/relatorio.csv" \
  >"$tmp/saida.txt" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat "$tmp/saida.txt" >&2
  echo "ansible-playbook ended with $status" >&2
  exit 1
fi
read -r usuario sistema decorrido <"$tmp/tempo"
carregadas=$(grep -c '^\*38|003 TERCEIRO$' "$tmp"/ecf*.txt | awk -F: '{s += $2} END {print s}')
awk -v u="$usuario" -v s="$sistema" -v e="$decorrido" -v n="$n" -v c="$carregadas" 'BEGIN {
  printf "lojas: %d (carregadas: %d)\n", n, c
  printf "CPU da máquina de controle: %.2f s (usuário %.2f + sistema %.2f), tempo decorrido %.1f s\n", u + s, u, s, e
  printf "CPU por loja: %.2f s\n", (u + s) / n
  printf "tempo por loja: %.2f s; 500 lojas: cerca de %.0f min de CPU\n", e / n, (u + s) / n * 500 / 60
}'
