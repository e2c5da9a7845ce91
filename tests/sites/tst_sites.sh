#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Several sites driven at once by the example playbook over SSH (tests/sites/sites.sh builds them):
# --check --diff -vvv shows each module's fields, writes nothing and neither its output nor Ansible's log holds
# a secret (one the site file holds, one a vault variable gives); the first run gives every module its own
# address, MQTT client id and password; a second run reports changed=0 on every host and no simulator receives
# a write. On one site then: apply in each state, backup and restore (to and from the site host and the
# controller, in check mode and for real; a fetch with the secrets keeps them out of -vvv output and the log),
# and errors that name the controller's file; a module the site file names that does not answer fails its
# host's task.
# First, without root: ansible-doc shows every module, the example playbook passes its syntax check, and the
# collection passes validate-modules and ansible-lint (tests/sites/sanity.sh).
# Usage: tst_sites.sh CONFDEV_CLI CONFDEV_DEVSIM   (exit 77: skipped, without root or the tools)
set -euo pipefail
CLI=$(realpath "$1")
DEVSIM=$(realpath "$2")
export CLI DEVSIM
SITES=3
MODULES=4

skip() {
  if [ "${CI:-}" = true ]; then
    echo "required under CI: $1" >&2
    exit 1
  fi
  echo "SKIP: $1"
  exit 77
}
for tool in ip ansible ansible-playbook ansible-doc ssh ssh-keygen /usr/sbin/sshd /usr/bin/python3; do
  command -v "$tool" >/dev/null || skip "$tool is missing (iproute2, ansible-core, openssh-client, openssh-server)"
done
work=$(mktemp -d /tmp/cdsites.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $1" >&2
  [ -f "$work/last.out" ] && tail -n 60 "$work/last.out" >&2
  exit 1
}

# The collection as a user meets it: each module's documentation, a playbook Ansible accepts, clean sanity.
collection=$(cd "$(dirname "$0")/../../ansible" && pwd)
for module in apply facts backup restore; do
  HOME=$work ANSIBLE_LOCAL_TEMP=$work ANSIBLE_COLLECTIONS_PATH=$collection ansible-doc "confdev.fleet.$module" \
    >"$work/last.out" 2>&1 || fail "ansible-doc confdev.fleet.$module failed"
  for part in "CONFDEV.FLEET.${module^^}" OPTIONS EXAMPLES "RETURN VALUES"; do
    grep -q "$part" "$work/last.out" || fail "ansible-doc confdev.fleet.$module shows no $part"
  done
done
HOME=$work ANSIBLE_LOCAL_TEMP=$work ANSIBLE_COLLECTIONS_PATH=$collection \
  ansible-playbook -i "$collection/examples/inventory.ini" "$collection/examples/site.yml" --syntax-check \
  >"$work/last.out" 2>&1 || fail "the example playbook fails its syntax check"
mkdir -m 0700 "$work/sanity"
"$(dirname "$0")/sanity.sh" "$work/sanity" >"$work/last.out" 2>&1 || fail "the collection's sanity"
cat "$work/last.out"

[ "$(id -u)" -eq 0 ] || skip "network namespaces need root"
source "$(dirname "$0")/sites.sh"
trap 'sites_down; rm -rf "$work"' EXIT

sites_up "$work" "$SITES" "$MODULES"
sims_start

# Two secrets: site1's file holds one, a vault variable gives another to every site, over the files'.
FILE_SECRET=file-pw-6Tq2
VAULT_SECRET=vault-pw-9Rk4
sed -i "s/\"password\": null/\"password\": \"$FILE_SECRET\"/" "$work/sites/site1.json"
echo "confdev_mqtt_password: $VAULT_SECRET" >"$work/vault.yml"
play() { sites_playbook -e "@$work/vault.yml" "$@"; }

# Every host's recap line must say changed=$1.
recap_changed() {
  local n
  for n in $(seq "$SITES"); do
    grep -qE "^site$n +: ok=[0-9]+ +changed=$1 +unreachable=0 +failed=0" "$work/last.out" \
      || fail "site$n did not report changed=$1"
  done
}
writes_total() {
  local n total=0
  for n in $(seq "$SITES"); do total=$((total + $(site_writes "$n"))); done
  echo "$total"
}
# Asserts, of site1's result in the last sites_module run (r, and u0 its first module's id), the Python
# expression $2; $1 says what is wrong otherwise.
result_is() {
  /usr/bin/python3 - "$work/results/site1" "$(site_uid 1 0)" "$2" <<'EOF' >>"$work/last.out" 2>&1 || fail "$1"
import json, sys
r = json.load(open(sys.argv[1]))
u0 = sys.argv[2]
if not eval(sys.argv[3]):
    print(json.dumps(r, indent=1)[:4000])
    sys.exit(1)
EOF
}
# site1's module k in the site file's form: uid and wanted address.
uid0=$(site_uid 1 0)

ANSIBLE_LOG_PATH=$work/ansible.log play --check --diff -vvv >"$work/last.out" 2>&1 || fail "the check run failed"
recap_changed 1
[ "$(writes_total)" -eq 0 ] || fail "the check run wrote $(writes_total) times"
grep -qF "+eth.ip: \"192.168.2.11\"" "$work/last.out" || fail "the check run shows no address diff"
grep -qF -- "-mqtt.clientId: \"client.sim\"" "$work/last.out" || fail "the check run shows no client id diff"
grep -qF "+mqtt.clientId: \"site3-m3\"" "$work/last.out" || fail "the check run shows no client id diff"
grep -qF "+mqtt.password: \"(changed)\"" "$work/last.out" || fail "the check run does not show the password changing"
grep -qF "TASK [Apply the site file]" "$work/ansible.log" || fail "Ansible's log holds no task"
for secret in "$FILE_SECRET" "$VAULT_SECRET"; do
  ! grep -qF "$secret" "$work/last.out" "$work/ansible.log" || fail "a secret shows in -vvv output or the log"
done

play >"$work/last.out" 2>&1 || fail "the first run failed"
recap_changed 1
for n in $(seq "$SITES"); do
  # Per module: the Ethernet block, the four MQTT blocks, one save.
  [ "$(site_writes "$n")" -eq $((MODULES * 6)) ] || fail "site$n received $(site_writes "$n") writes, not $((MODULES * 6))"
done

before=$(writes_total)
play -e confdev_report=true >"$work/last.out" 2>&1 || fail "the second run failed"
recap_changed 0
for n in $(seq "$SITES"); do
  grep -qE "^site$n +: ok=2 " "$work/last.out" || fail "site$n did not list its modules"
done
[ "$(writes_total)" -eq "$before" ] || fail "the second run wrote $(( $(writes_total) - before )) times"

# The states on site1, converged: each as it means, none writing.
site() { echo "{\"format\": \"confdev-site\", \"version\": 1, $1}"; }
sites_module site1 apply "{\"content\": $(site "\"modules\": {\"$uid0\": {\"mqtt\": {\"clientId\": \"m0\"}}}")}" \
  --check >"$work/last.out" 2>&1 || fail "merged failed"
result_is "merged sets the fields given only" \
  "r['changed'] and r['modules'][0]['changes'] == ['mqtt.clientId: \"site1-m0\" -> \"m0\"']"
sites_module site1 apply "{\"state\": \"replaced\",
  \"content\": $(site "\"modules\": {\"$uid0\": {\"eth\": {\"ip\": \"192.168.1.10\"}}}")}" \
  --check >"$work/last.out" 2>&1 || fail "replaced failed"
result_is "replaced gives the fields not given the factory's" \
  "r['modules'][0]['changes'] == ['eth.dns2: 192.168.1.1 -> 114.114.114.114']"
sites_module site1 apply "{\"state\": \"overridden\", \"wait\": 800,
  \"content\": $(site "\"defaults\": {\"eth\": {\"dhcpEn\": true}}")}" --check >"$work/last.out" 2>&1 \
  || fail "overridden failed"
result_is "overridden reaches every module of the site" \
  "len(r['modules']) == $MODULES and all('eth.dhcpEn: false -> true' in m['changes'] for m in r['modules'])"
sites_module site1 apply "{\"state\": \"gathered\", \"uids\": [\"$uid0\"]}" >"$work/last.out" 2>&1 \
  || fail "gathered failed"
result_is "gathered reads the module" \
  "not r['changed'] and r['gathered']['modules'][u0]['eth']['ip'] == '192.168.1.10' \
   and r['gathered']['modules'][u0]['mqtt']['password'] is None"
sites_module site1 apply "{\"state\": \"rendered\", \"src\": \"$work/sites/site1.json\"}" >"$work/last.out" 2>&1 \
  || fail "rendered failed"
result_is "rendered gives each module its blocks" \
  "len(r['rendered']['modules']) == $MODULES and r['rendered']['modules'][u0]['mqtt']['clientId'] == 'site1-m0' \
   and r['site']['defaults']['mqtt']['password'] == '********'"
[ "$(writes_total)" -eq "$before" ] || fail "a state that writes nothing wrote"

# Backup and restore, on the site host (the namespaces share this machine's files) and on the controller.
sites_module site1 backup "{\"all\": true, \"wait\": 800, \"dest\": \"$work/site-backup\"}" --check \
  >"$work/last.out" 2>&1 || fail "backup --check to the site host failed"
result_is "backup --check would change" "r['changed']"
[ ! -e "$work/site-backup" ] || fail "backup --check wrote the site host's folder"
sites_module site1 backup "{\"all\": true, \"wait\": 800, \"dest\": \"$work/site-backup\"}" >"$work/last.out" 2>&1 \
  || fail "backup to the site host failed"
result_is "backup to the site host wrote every file" "r['changed'] and len(r['files']) == $MODULES"
sites_module site1 backup "{\"all\": true, \"wait\": 800, \"dest\": \"$work/ctl-backup\", \"fetch\": true}" --check \
  >"$work/last.out" 2>&1 || fail "backup --check to the controller failed"
[ ! -e "$work/ctl-backup" ] || fail "backup --check wrote the controller's folder"
sites_module site1 backup "{\"all\": true, \"wait\": 800, \"dest\": \"$work/ctl-backup\", \"fetch\": true}" \
  >"$work/last.out" 2>&1 || fail "backup to the controller failed"
result_is "backup to the controller wrote every file" \
  "r['changed'] and len(r['files']) == $MODULES and not any('content' in m for m in r['modules'])"
[ "$(ls "$work/ctl-backup" | wc -l)" -eq "$MODULES" ] || fail "the controller holds no file a module"
sites_module site1 backup "{\"all\": true, \"wait\": 800, \"dest\": \"$work/ctl-backup\", \"fetch\": true}" \
  >"$work/last.out" 2>&1 || fail "the second backup failed"
result_is "a second backup changes no file" "not r['changed']"
# Fetched with their secrets, the files hold them and Ansible's output and log at -vvv do not.
ANSIBLE_LOG_PATH=$work/backup.log sites_module site1 backup "{\"all\": true, \"wait\": 800, \"dest\": \"$work/ctl-secrets\",
  \"fetch\": true, \"show_secrets\": true}" -vvv >"$work/last.out" 2>&1 || fail "backup with secrets to the controller failed"
[ "$(grep -lF "$VAULT_SECRET" "$work/ctl-secrets"/*.json | wc -l)" -eq "$MODULES" ] || fail "a fetched file lacks its secret"
! grep -qF "$VAULT_SECRET" "$work/last.out" "$work/backup.log" || fail "a fetched secret shows in -vvv output or the log"

sed -i 's/"ip": "192.168.1.10"/"ip": "192.168.1.99"/' "$work/ctl-backup/$uid0.json"
sites_module site1 restore "{\"src\": \"$work/ctl-backup\"}" --check --diff >"$work/last.out" 2>&1 \
  || fail "restore --check from the controller failed"
result_is "restore --check would change" "r['changed']"
grep -qF '+eth.ip: "192.168.1.99"' "$work/last.out" || fail "restore --check --diff does not show the field"
[ "$(writes_total)" -eq "$before" ] || fail "restore --check wrote"
sites_module site1 restore "{\"src\": \"$work/ctl-backup\"}" >"$work/last.out" 2>&1 \
  || fail "restore from the controller failed"
result_is "restore changed the one module" "r['changed'] and sum(m['changed'] for m in r['modules']) == 1"
[ "$(writes_total)" -eq $((before + 2)) ] || fail "restore wrote $(( $(writes_total) - before )) times, not 2"
sites_module site1 apply "{\"state\": \"parsed\", \"src\": \"$work/ctl-backup\"}" >"$work/last.out" 2>&1 \
  || fail "parsed failed"
result_is "parsed reads the controller's backup folder" \
  "len(r['parsed']['modules']) == $MODULES and r['parsed']['modules'][u0]['eth']['ip'] == '192.168.1.99'"
sites_module site1 restore "{\"src\": \"$work/site-backup\", \"remote_src\": true}" >"$work/last.out" 2>&1 \
  || fail "restore from the site host failed"
result_is "restore from the site host gave the module back its address" "r['changed']"
sites_module site1 restore "{\"src\": \"$work/site-backup\", \"remote_src\": true}" >"$work/last.out" 2>&1 \
  || fail "the second restore failed"
result_is "a second restore changes nothing" "not r['changed']"

# A fault of the controller's file is told by its path there and the field's inside it.
mkdir "$work/bad"
sed "s/\"ip\": \"192.168.1.10\"/\"ip\": \"300.1.1.1\"/" "$work/sites/site1.json" >"$work/bad/site1.json"
writes=$(writes_total)
if sites_module site1 apply "{\"src\": \"$work/bad/site1.json\"}" >"$work/last.out" 2>&1; then
  fail "a bad site file did not fail the task"
fi
result_is "the error names the controller's file and the field" \
  "'$work/bad/site1.json: modules.$uid0.eth.ip: 300.1.1.1 is not an IPv4 address' in r['msg'] \
   and 'tmp' not in r['msg'].replace('$work', '')"
[ "$(writes_total)" -eq "$writes" ] || fail "the bad site file wrote"

# A module the site file names but the segment lacks fails its host's task; the others are still applied.
mkdir "$work/broken"
sed "s/\"modules\": {/\"modules\": {\"00112233445566778899aa01\": {},/" "$work/sites/site1.json" >"$work/broken/site1.json"
if play --limit site1 -e "confdev_sites=$work/broken" >"$work/last.out" 2>&1; then
  fail "a module that does not answer did not fail the task"
fi
grep -qE "^site1 +: ok=0 +changed=0 +unreachable=0 +failed=1" "$work/last.out" || fail "site1 did not report failed=1"
grep -qF "1 of $((MODULES + 1)) modules failed: 00112233445566778899aa01: no module with this id answered the search" \
  "$work/last.out" \
  || fail "the failure does not name the module"
[ "$(writes_total)" -eq "$writes" ] || fail "the failed run wrote"
echo "PASS: $SITES sites of $MODULES modules: check wrote nothing and showed no secret, first run changed all," \
  "second run changed=0, the six states, backup and restore both ways, errors naming the controller's file," \
  "a missing module failed its host"
