#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The sites benchmark proper; bench/sites.sh starts it inside a private network namespace.
# SITES site hosts reached over SSH, each with its own segment of MODULES simulated modules fresh from the
# factory (tests/sites/sites.sh builds them); the example playbook runs with forks 10. Each round starts
# fresh simulators and times, from the playbook's start to its end:
#   the first apply (every module gets its own address and MQTT client id)   goal: ≤ 10 s
#   the second apply                                                     goal: ≤ 10 s, 0 writes
#   confdev.fleet.apply with state gathered on every site (ad hoc)        goal: ≤ 10 s, every module read
# once without loss and once with LOSS % of the datagrams lost each way on every segment. After each first
# apply every site host checks its modules with confdev-cli apply --check: converged = ok and unchanged.
set -euo pipefail
cd "$(dirname "$0")/../.."

sites=10
modules=100
rounds=3
loss=5
while [ $# -gt 0 ]; do
  case $1 in
    --sites) sites=$2; shift 2 ;;
    --modules) modules=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --loss) loss=$2; shift 2 ;;
    *) echo "usage: bench/sites.sh [--sites n] [--modules n] [--rounds n] [--loss percent]" >&2; exit 2 ;;
  esac
done
ip link set lo up

source scripts/qtversion.sh
CLI=$PWD/$confdev_build/cli/confdev-cli
DEVSIM=$PWD/$confdev_build/tools/devsim/confdev-devsim
source tests/sites/sites.sh
work=$(mktemp -d /tmp/cdsites.XXXXXX)
trap 'sites_down; rm -rf "$work"' EXIT
sites_up "$work" "$sites" "$modules"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
secs() { awk -v ms="$1" 'BEGIN { printf "%.1f", ms / 1000 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
worst() { sort -n | tail -1; }
writes_total() {
  local n total=0
  for n in $(seq "$sites"); do total=$((total + $(site_writes "$n"))); done
  echo "$total"
}
# Hosts whose recap says changed=0, and failed hosts.
hosts_unchanged() { grep -cE '^site[0-9]+ +: .* changed=0 ' "$work/play.out" || true; }
hosts_failed() { grep -cE '^site[0-9]+ +: .* failed=[1-9]' "$work/play.out" || true; }
# Modules that hold their site file's state, as each site host's confdev-cli tells.
converged() {
  local n total=0
  for n in $(seq "$sites"); do
    ip netns exec "${sites_prefix}s$n" "$CLI" apply "$work/sites/site$n.json" --check --json >"$work/check.json" || true
    total=$((total + $(grep -c '"changed": false' "$work/check.json" || true)))
  done
  echo "$total"
}
playbook_ms() {
  local start end
  start=$(now_ms)
  sites_playbook >"$work/play.out" 2>&1 || true
  end=$(now_ms)
  echo $((end - start))
}
# Every site's modules read into a site file, as the site file names them: "ms modules".
gathered() {
  local start end
  start=$(now_ms)
  sites_module sites apply "{\"state\": \"gathered\", \"src\": \"$work/sites/{{ inventory_hostname }}.json\"}" \
    >"$work/gather.out" 2>&1 || true
  end=$(now_ms)
  echo "$((end - start)) $(/usr/bin/python3 -c 'import json, os, sys
print(sum(len(json.load(open(os.path.join(sys.argv[1], h))).get("gathered", {}).get("modules", {}))
          for h in os.listdir(sys.argv[1])))' "$work/results")"
}

# One round: "first_ms first_writes converged failed_hosts second_ms second_writes unchanged_hosts
# gathered_ms gathered_modules gathered_writes".
round() {
  local first second w0 w1 w2 w3 ok failed unchanged gather
  sims_start "$@"
  w0=$(writes_total)
  first=$(playbook_ms)
  failed=$(hosts_failed)
  w1=$(writes_total)
  ok=$(converged)
  second=$(playbook_ms)
  unchanged=$(hosts_unchanged)
  w2=$(writes_total)
  gather=$(gathered)
  w3=$(writes_total)
  echo "$first $((w1 - w0)) $ok $failed $second $((w2 - w1)) $unchanged $gather $((w3 - w2))"
}

total=$((sites * modules))
echo "sites benchmark: $sites sites x $modules modules, forks 10, $rounds rounds, $(nproc) cores" >&2
: >"$work/r0.txt"
: >"$work/rl.txt"
for r in $(seq "$rounds"); do
  round >>"$work/r0.txt"
  round --loss "$loss" --loss-seed "$r" >>"$work/rl.txt"
  echo "round $r: no loss $(tail -1 "$work/r0.txt") | $loss % loss $(tail -1 "$work/rl.txt")" >&2
done

echo
echo "| run | loss | median s | worst s | result (worst round) | goal |"
echo "|---|---:|---:|---:|---|---|"
for f in r0 rl; do
  l=$([ "$f" = r0 ] && echo 0 || echo "$loss")
  file="$work/$f.txt"
  m1=$(cut -d' ' -f1 "$file" | median); x1=$(cut -d' ' -f1 "$file" | worst)
  w1=$(cut -d' ' -f2 "$file" | sort -n | head -1)
  c1=$(cut -d' ' -f3 "$file" | sort -n | head -1)
  f1=$(cut -d' ' -f4 "$file" | sort -n | tail -1)
  m2=$(cut -d' ' -f5 "$file" | median); x2=$(cut -d' ' -f5 "$file" | worst)
  w2=$(cut -d' ' -f6 "$file" | sort -n | tail -1)
  u2=$(cut -d' ' -f7 "$file" | sort -n | head -1)
  printf '| first apply | %s %% | %s | %s | %s / %s converged, %s writes, %s hosts failed | ≤ 10 s, %s / %s |\n' \
    "$l" "$(secs "$m1")" "$(secs "$x1")" "$c1" "$total" "$w1" "$f1" "$total" "$total"
  printf '| second apply | %s %% | %s | %s | changed=0 on %s / %s hosts, %s writes | ≤ 10 s, 0 writes |\n' \
    "$l" "$(secs "$m2")" "$(secs "$x2")" "$u2" "$sites" "$w2"
  m3=$(cut -d' ' -f8 "$file" | median); x3=$(cut -d' ' -f8 "$file" | worst)
  g3=$(cut -d' ' -f9 "$file" | sort -n | head -1)
  w3=$(cut -d' ' -f10 "$file" | sort -n | tail -1)
  printf '| gathered | %s %% | %s | %s | %s / %s read, %s writes | ≤ 10 s, %s / %s, 0 writes |\n' \
    "$l" "$(secs "$m3")" "$(secs "$x3")" "$g3" "$total" "$w3" "$total" "$total"
done
