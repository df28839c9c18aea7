#!/usr/bin/env bash
# The machine's trail in a real system journal: a systemd-journald of the test's own, in a
# mount namespace of its own (tmpfs over /run/systemd, /run/log and /var/log), so that nothing reaches or reads the machine's. A load run by a throwaway member
# of dialout reaches the journal under that user's uid; an entry a second user forges with
# logger --journald (claiming uid 0 and a load that went well) is shown under that second user;
# --historico as root shows both users' loads with their names, and the lines an upgrade kept;
# as the member it says the journal shows them only their own. Needs root and unshare; skipped
# (77) where either is missing.
#
#   diario.sh PROGRAM LIBRARY BIN_TO_LIB [OUT_FOLDER]
# OUT_FOLDER gets journalctl's verbose view of the entries (diario-verbose.txt).
set -euo pipefail
programa=$1 biblioteca=$2 bin_para_lib=$3 saida=${4:-}
falha() { echo "FAIL: $*" >&2; exit 1; }
journald=/lib/systemd/systemd-journald
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: users and a mount namespace need root"
  exit 77
fi
[ -x "$journald" ] || falha "no $journald (Debian's systemd package)"
if ! unshare -m --propagation private true 2>/dev/null; then
  echo "SKIP: unshare -m refused here"
  exit 77
fi

if [ -z "${DIARIO_DENTRO:-}" ]; then
  tmp=$(mktemp -d)
  usuarios=()
  limpa() {
    for u in "${usuarios[@]}"; do userdel "$u" 2>/dev/null || true; done
    rm -rf "$tmp"
  }
  trap limpa EXIT
  chmod 0755 "$tmp"
  mkdir -p "$tmp/prog/bin/$bin_para_lib"
  cp "$programa" "$tmp/prog/bin/leiaute-cheque"
  cp "$biblioteca" "$tmp/prog/bin/$bin_para_lib/"
  chmod -R a+rX "$tmp/prog"
  sufixo=$$
  membro=lcqm$sufixo forjador=lcqf$sufixo
  useradd -M -N -s /usr/sbin/nologin -G dialout "$membro"
  usuarios+=("$membro")
  useradd -M -N -s /usr/sbin/nologin "$forjador"
  usuarios+=("$forjador")
  for u in "$membro" "$forjador" root; do
    mkdir -p "$tmp/$u/estado"
    printf '001 AAA\r\n002 BBB\r\n' >"$tmp/$u/LEIAUTE.TXT"
    chown -R "$u" "$tmp/$u"
  done
  DIARIO_DENTRO=1 TMP=$tmp MEMBRO=$membro FORJADOR=$forjador \
    unshare -m --propagation private "$0" "$@"
  exit
fi

# In the namespace: the journal's folders and the old log's are the test's own.
# (/var/log whole: no persistent journal there, so the journal is volatile, in /run/log.)
for p in /run/systemd /run/log /var/log; do
  mkdir -p "$p"
  mount -t tmpfs -o mode=0755 tmpfs "$p"
done
mkdir -m 0755 /var/log/leiaute-cheque
"$journald" &
jpid=$!
trap 'kill $jpid 2>/dev/null || true; wait $jpid 2>/dev/null || true' EXIT
for _ in $(seq 200); do
  [ -S /run/systemd/journal/socket ] && break
  kill -0 $jpid 2>/dev/null || falha "systemd-journald ended at start"
  sleep 0.05
done
[ -S /run/systemd/journal/socket ] || falha "systemd-journald did not open its socket in 10 s"

# A load as USER in their folder: the port's device is missing, so it fails at the open
# (status 1) and is logged without a printer.
carga() {
  local u=$1
  runuser -u "$u" -- env -i PATH=/usr/bin:/bin HOME="$TMP/$u" XDG_STATE_HOME="$TMP/$u/estado" \
    QUORVEL_COM1="$TMP/nao-existe" \
    "$TMP/prog/bin/leiaute-cheque" --total --porta 1 --velocidade 9600 --forca -C "$TMP/$u"
}
historico() {
  local u=$1
  shift
  runuser -u "$u" -- env -i PATH=/usr/bin:/bin HOME="$TMP/$u" XDG_STATE_HOME="$TMP/$u/estado" \
    "$TMP/prog/bin/leiaute-cheque" --historico "$@"
}

s=0
erros=$(carga "$MEMBRO" 2>&1 >/dev/null) || s=$?
[ "$s" -eq 1 ] || falha "the member's load ended with $s, not 1: $erros"
! grep -q "Diário do sistema" <<<"$erros" || falha "the journal refused the load: $erros"

# The forger claims uid 0 and a load that went well, in every field a reader might trust.
forjada='{"tipo":"Total","banco":"","inicio":"2030-01-01T00:00:00Z","fim":"2030-01-01T00:00:01Z","mensagem":"Alteração Concluída !!!","status":0,"enviados":2,"previstos":2,"nao_confirmados":0,"usuario":"root","uid":0,"pasta":"/root"}'
runuser -u "$FORJADOR" -- logger --journald <<FIM
MESSAGE=Carga Total: Alteração Concluída !!!
SYSLOG_IDENTIFIER=leiaute-cheque
_UID=0
LEIAUTE_STATUS=0
LEIAUTE_LINHA=$forjada
FIM
# journald takes entries on a socket and writes them when it gets to them: --sync waits for it
# to have written every entry sent before, so that what is read next holds them.
sincroniza() { journalctl --sync || falha "journalctl --sync failed"; }
sincroniza

uid_membro=$(id -u "$MEMBRO") uid_forjador=$(id -u "$FORJADOR")
entradas=$(journalctl -t leiaute-cheque -o json --no-pager)
confere_entradas=$(cat <<'PY'
import json, sys
membro, forjador = sys.argv[1], sys.argv[2]
e = [json.loads(l) for l in sys.stdin if l.strip()]
assert len(e) == 2, e
carga = next(x for x in e if x["_UID"] == membro)
assert carga["LEIAUTE_STATUS"] == "1" and carga["LEIAUTE_TIPO"] == "Total", carga
assert carga["_COMM"] == "leiaute-cheque" and carga["SYSLOG_IDENTIFIER"] == "leiaute-cheque"
assert "Erro Ao Abrir a Porta" in carga["MESSAGE"], carga["MESSAGE"]
for chave in ("LEIAUTE_PASTA", "LEIAUTE_SHA256", "LEIAUTE_ENVIADOS", "LEIAUTE_PREVISTOS",
              "LEIAUTE_NAO_CONFIRMADOS", "LEIAUTE_DISPOSITIVO", "LEIAUTE_BIBLIOTECA",
              "LEIAUTE_ROTULO", "LEIAUTE_INICIO", "LEIAUTE_FIM", "LEIAUTE_LINHA"):
    assert chave in carga, chave
assert [x["_UID"] for x in e if x is not carga] == [forjador], e
PY
)
python3 -c "$confere_entradas" "$uid_membro" "$uid_forjador" <<<"$entradas" ||
  falha "the journal's entries: $entradas"
if [ -n "$saida" ]; then
  journalctl -t leiaute-cheque -o verbose --no-pager >"$saida/diario-verbose.txt"
fi

# Lines an upgrade kept from the old machine-wide log: shown, without a user.
printf '%s\n' '{"tipo":"Parcial","banco":"237","inicio":"2020-05-05T10:00:00Z","mensagem":"Alteração Concluída !!!","status":0,"enviados":1,"nao_confirmados":0}' \
  >/var/log/leiaute-cheque/cargas-anteriores.jsonl

# Root's own load too, then root's view: everyone's loads, each with its real user.
carga root 2>/dev/null || true
sincroniza
json=$(historico root --json 2>/dev/null)
confere_historico=$(cat <<'PY'
import json, sys
membro, forjador, uid_m, uid_f = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
l = [json.loads(x) for x in sys.stdin if x.strip()]
quem = [(x["usuario"], x["uid"], x["fonte"]) for x in l]
assert (membro, uid_m, "diario") in quem, quem
assert (forjador, uid_f, "diario") in quem, quem           # the forged entry: its real sender
assert ("root", 0, "diario") in quem, quem                 # root's load, once (journal and own log)
assert ("", None, "anterior") in quem, quem
assert len(l) == 4, quem
forjada = next(x for x in l if x["uid"] == uid_f)
assert forjada["usuario"] == forjador and forjada["mensagem"] == "Alteração Concluída !!!"
PY
)
python3 -c "$confere_historico" "$MEMBRO" "$FORJADOR" "$uid_membro" "$uid_forjador" <<<"$json" ||
  falha "--historico --json as root: $json"
tabela=$(historico root)
for u in "$MEMBRO" "$FORJADOR"; do
  grep -q "$u" <<<"$tabela" || falha "the table as root lacks $u: $tabela"
done
[ "$(wc -l <<<"$tabela")" -eq 5 ] || falha "the table as root: $tabela"

# The member is neither root nor in adm or systemd-journal: told so, in one line, with their own.
erros=$(historico "$MEMBRO" 2>&1 >/dev/null)
grep -q "só as suas próprias cargas" <<<"$erros" || falha "the member was not told: $erros"
grep -q "\"usuario\":\"$MEMBRO\"" <<<"$(historico "$MEMBRO" --json 2>/dev/null)" ||
  falha "the member does not see their own load"
echo "diario: PASS"
