#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Several sites driven at once by the example playbook over SSH (tests/sites/sites.sh builds them):
# --check --diff shows each module's fields and writes nothing; the first run gives every module its own
# address and MQTT client id; a second run reports changed=0 on every host and no simulator receives a write;
# a module the site file names that does not answer fails its host's task.
# First, without root: ansible-doc shows both modules and the example playbook passes its syntax check.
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
for tool in ip ansible-playbook ansible-doc ssh ssh-keygen /usr/sbin/sshd /usr/bin/python3; do
  command -v "$tool" >/dev/null || skip "$tool is missing (iproute2, ansible-core, openssh-client, openssh-server)"
done
work=$(mktemp -d /tmp/cdsites.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $1" >&2
  [ -f "$work/last.out" ] && tail -n 60 "$work/last.out" >&2
  exit 1
}

# The collection as a user meets it: each module's documentation, and a playbook Ansible accepts.
collection=$(cd "$(dirname "$0")/../../ansible" && pwd)
for module in apply facts; do
  HOME=$work ANSIBLE_LOCAL_TEMP=$work ANSIBLE_COLLECTIONS_PATH=$collection ansible-doc "confdev.fleet.$module" \
    >"$work/last.out" 2>&1 || fail "ansible-doc confdev.fleet.$module failed"
  for part in "CONFDEV.FLEET.${module^^}" OPTIONS EXAMPLES "RETURN VALUES"; do
    grep -q "$part" "$work/last.out" || fail "ansible-doc confdev.fleet.$module shows no $part"
  done
done
HOME=$work ANSIBLE_LOCAL_TEMP=$work ANSIBLE_COLLECTIONS_PATH=$collection \
  ansible-playbook -i "$collection/examples/inventory.ini" "$collection/examples/site.yml" --syntax-check \
  >"$work/last.out" 2>&1 || fail "the example playbook fails its syntax check"

[ "$(id -u)" -eq 0 ] || skip "network namespaces need root"
source "$(dirname "$0")/sites.sh"
trap 'sites_down; rm -rf "$work"' EXIT

sites_up "$work" "$SITES" "$MODULES"
sims_start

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

sites_playbook --check --diff >"$work/last.out" 2>&1 || fail "the check run failed"
recap_changed 1
[ "$(writes_total)" -eq 0 ] || fail "the check run wrote $(writes_total) times"
grep -qF "+eth.ip: \"192.168.2.11\"" "$work/last.out" || fail "the check run shows no address diff"
grep -qF -- "-mqtt.clientId: \"client.sim\"" "$work/last.out" || fail "the check run shows no client id diff"
grep -qF "+mqtt.clientId: \"site3-m3\"" "$work/last.out" || fail "the check run shows no client id diff"

sites_playbook >"$work/last.out" 2>&1 || fail "the first run failed"
recap_changed 1
for n in $(seq "$SITES"); do
  # Per module: the Ethernet block, the four MQTT blocks, one save.
  [ "$(site_writes "$n")" -eq $((MODULES * 6)) ] || fail "site$n received $(site_writes "$n") writes, not $((MODULES * 6))"
done

before=$(writes_total)
sites_playbook -e confdev_report=true >"$work/last.out" 2>&1 || fail "the second run failed"
recap_changed 0
for n in $(seq "$SITES"); do
  grep -qE "^site$n +: ok=2 " "$work/last.out" || fail "site$n did not list its modules"
done
[ "$(writes_total)" -eq "$before" ] || fail "the second run wrote $(( $(writes_total) - before )) times"
# A module the site file names but the segment lacks fails its host's task; the others are still applied.
mkdir "$work/broken"
sed "s/\"modules\": {/\"modules\": {\"00112233445566778899aa01\": {},/" "$work/sites/site1.json" >"$work/broken/site1.json"
if sites_playbook --limit site1 -e "confdev_sites=$work/broken" >"$work/last.out" 2>&1; then
  fail "a module that does not answer did not fail the task"
fi
grep -qE "^site1 +: ok=0 +changed=0 +unreachable=0 +failed=1" "$work/last.out" || fail "site1 did not report failed=1"
grep -qF "1 of $((MODULES + 1)) modules failed: 00112233445566778899aa01: no module with this id answered the search" \
  "$work/last.out" \
  || fail "the failure does not name the module"
[ "$(writes_total)" -eq "$before" ] || fail "the failed run wrote"
echo "PASS: $SITES sites of $MODULES modules: check wrote nothing, first run changed all, second run changed=0," \
  "a missing module failed its host"
