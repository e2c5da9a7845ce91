#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The MQTT site benchmark proper; bench/mqttsite.sh starts it inside a private network namespace.
# A simulator with N modules on the segment of bench/fleet/segment.sh, each logged in to a mosquitto broker in
# the PC's namespace and publishing every --interval seconds on one topic, and each round times
#   confdev-cli mqtt-check --all --wait-publish --json
# (goal: every module's first publication reported within the interval and 2 s of the check's start). The
# check's time is its steps up to the subscription, which the modules share, and the latest module's wait for
# its publication; the command's time is wall clock around the whole process (search and reads included).
set -euo pipefail
cd "$(dirname "$0")/../.."

rounds=5
modules=250
interval=1
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --modules) modules=$2; shift 2 ;;
    --interval) interval=$2; shift 2 ;;
    *) echo "usage: bench/mqttsite.sh [--rounds n] [--modules n] [--interval s]" >&2; exit 2 ;;
  esac
done
ip link set lo up

source scripts/qtversion.sh
DEVSIM=$confdev_build/tools/devsim/confdev-devsim
CLI=$confdev_build/cli/confdev-cli
WAIT=1400
PORT=18830
source bench/fleet/segment.sh
work=$(mktemp -d)
broker_pid=""
stop_broker() {
  if [ -n "$broker_pid" ]; then
    kill "$broker_pid" 2>/dev/null || true
    wait "$broker_pid" 2>/dev/null || true
  fi
}
trap 'stop_broker; segment_down; rm -rf "$work"' EXIT
segment_up "$work"

mosquitto_passwd -c -b "$work/passwd" module bench-pw-2718
cat >"$work/mosquitto.conf" <<CONF
listener $PORT 10.9.0.1
allow_anonymous false
password_file $work/passwd
persistence false
log_dest file $work/mosquitto.log
log_type error
log_type warning
log_type notice
log_type information
user root
CONF
# ip netns exec becomes the broker, so that its pid is the broker's.
ip netns exec "$seg_pc" mosquitto -c "$work/mosquitto.conf" >"$work/mosquitto.out" 2>&1 &
broker_pid=$!
for _ in $(seq 200); do
  grep -qs ' running' "$work/mosquitto.log" && break
  sleep 0.05
done
grep -qs ' running' "$work/mosquitto.log" || { echo "mosquitto did not start" >&2; exit 1; }

cat >"$work/profile.json" <<JSON
{"mqtt": {"enable": true, "pubMode": 1, "pubIntervalSec": $interval, "pubTopic": "site/data",
          "subTopic": "site/cmd", "type": 0, "serverAddr": "10.9.0.1", "serverPort": $PORT,
          "userName": "module", "password": "bench-pw-2718", "clientId": ""}}
JSON
sim_start --modules "$modules" --quiet --mqtt-profile "$work/profile.json"
for _ in $(seq 600); do
  [ "$(grep -c 'New client connected' "$work/mosquitto.log")" -ge "$modules" ] && break
  sleep 0.05
done

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
worst() { sort -n | tail -1; }

# Prints "command_ms check_ms publishing connections".
check_round() {
  local start end before after
  before=$(grep -c -- '-check (p2' "$work/mosquitto.log" || true)
  start=$(now_ms)
  pc "$CLI" mqtt-check --all --wait-publish --wait "$WAIT" --json >"$work/check.json" 2>"$work/check.err" || true
  end=$(now_ms)
  after=$(grep -c -- '-check (p2' "$work/mosquitto.log" || true)
  /usr/bin/python3 - "$work/check.json" "$(( end - start ))" "$(( after - before ))" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))
shared = ("resolve", "tcp", "connect", "subscribe")
latest, publishing = 0, 0
for r in results:
    steps = {s["step"]: s for s in r["steps"]}
    if r["publication"] is None:
        continue
    publishing += 1
    latest = max(latest, sum(steps[s]["ms"] for s in shared) + r["publication"]["afterMs"])
print(sys.argv[2], latest, publishing, sys.argv[3])
PY
}

echo "MQTT site benchmark: $modules modules publishing every $interval s, $rounds rounds, $(nproc) cores" >&2
: >"$work/rounds.txt"
for _ in $(seq "$rounds"); do check_round | tee -a "$work/rounds.txt" >&2; done
tail -1 "$work/check.err" >&2

goal=$(( interval * 1000 + 2000 ))
echo
echo "| run | median ms | worst ms | modules publishing (worst round) | connections | goal |"
echo "|---|---:|---:|---|---:|---|"
f="$work/rounds.txt"
echo "| check: first publication of every module, from the check's start | $(cut -d' ' -f2 "$f" | median) |" \
  "$(cut -d' ' -f2 "$f" | worst) | $(cut -d' ' -f3 "$f" | sort -n | head -1) / $modules |" \
  "$(cut -d' ' -f4 "$f" | sort -n | tail -1) | $modules within $goal ms |"
echo "| the whole command (search, reads, check) | $(cut -d' ' -f1 "$f" | median) | $(cut -d' ' -f1 "$f" | worst) |" \
  "$(cut -d' ' -f3 "$f" | sort -n | head -1) / $modules | | - |"
