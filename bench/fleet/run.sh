#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The fleet benchmark proper; bench/fleet.sh starts it inside a private network namespace.
# Each round starts a fresh simulator with N modules, all at the factory address 192.168.1.30, and times
#   confdev-cli search --json                                   (goal: N listed within 100 ms after the wait;
#                                                                 also measured with 5 % loss each way)
#   confdev-cli write site.json --all --ip-from 192.168.1.50 --json (goal: N verified in 3 s after the search
#                                                                 window, 6 s with 5 % loss each way)
# Times are wall clock around the whole process, start-up included, minus the search window. The change journal
# goes to the run's own folder. With --journal only the write without loss is timed, by turns with the journal
# off (--no-journal) and on, and both figures are printed with their ratio.
set -euo pipefail
cd "$(dirname "$0")/../.."

rounds=5
modules=250
journal=0
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --modules) modules=$2; shift 2 ;;
    --journal) journal=1; shift ;;
    *) echo "usage: bench/fleet.sh [--rounds n] [--modules n] [--journal]" >&2; exit 2 ;;
  esac
done
ip link set lo up

source scripts/qtversion.sh
DEVSIM=$confdev_build/tools/devsim/confdev-devsim
CLI=$confdev_build/cli/confdev-cli
WAIT=1400
source bench/fleet/segment.sh
work=$(mktemp -d)
trap 'segment_down; rm -rf "$work"' EXIT
segment_up "$work"
# The factory values, with a /16 mask: 250 addresses from 192.168.1.50 do not fit the factory /24.
"$CLI" defaults -o "$work/defaults.json"
sed 's/"mask": "255.255.255.0"/"mask": "255.255.0.0"/' "$work/defaults.json" >"$work/site.json"
grep -q '"mask": "255.255.0.0"' "$work/site.json"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
worst() { sort -n | tail -1; }

# One round of the write at a given loss, journal options after the seed (default: the run's own journal):
# prints "ms_after_window verified distinct_addresses".
write_round() {
  local loss=$1 seed=$2 start end
  shift 2
  local recording=("$@")
  [ ${#recording[@]} -gt 0 ] || recording=(--journal "$work/journal.sqlite")
  sim_start --modules "$modules" --loss "$loss" --loss-seed "$seed"
  start=$(now_ms)
  pc "$CLI" write "$work/site.json" --all --ip-from 192.168.1.50 --wait "$WAIT" --json "${recording[@]}" \
    >"$work/write.json" || true
  end=$(now_ms)
  local verified distinct
  verified=$(grep -c '"ok": true' "$work/write.json" || true)
  # What the modules hold: the address registers of every Ethernet block written, once per module.
  distinct=$(awk '$2 == "0xA100" { print $7, $8 }' "$work/sim.out" | sort -u | wc -l)
  echo "$(( end - start - WAIT )) $verified $distinct"
}

search_round() {
  local loss=$1 seed=$2 start end
  sim_start --modules "$modules" --loss "$loss" --loss-seed "$seed"
  start=$(now_ms)
  pc "$CLI" search --wait "$WAIT" --json --journal "$work/journal.sqlite" >"$work/search.json" || true
  end=$(now_ms)
  echo "$(( end - start - WAIT )) $(grep -c '"uid"' "$work/search.json" || true)"
}

echo "fleet benchmark: $modules modules, $rounds rounds, search window $WAIT ms, $(nproc) cores" >&2
if [ "$journal" = 1 ]; then
  : >"$work/off.txt"
  : >"$work/on.txt"
  for r in $(seq "$rounds"); do
    write_round 0 "$r" --no-journal >>"$work/off.txt"
    write_round 0 "$r" --journal "$work/journal.sqlite" >>"$work/on.txt"
  done
  events=$("$CLI" history --journal "$work/journal.sqlite" --json | grep -c '"id":' || true)
  echo
  echo "| write --all --ip-from, no loss | median ms after the wait | worst ms | modules (worst round) |"
  echo "|---|---:|---:|---|"
  for mode in off on; do
    f="$work/$mode.txt"
    echo "| journal $mode | $(cut -d' ' -f1 "$f" | median) | $(cut -d' ' -f1 "$f" | worst) |" \
      "$(cut -d' ' -f2 "$f" | sort -n | head -1) / $modules verified |"
  done
  off=$(cut -d' ' -f1 "$work/off.txt" | median)
  on=$(cut -d' ' -f1 "$work/on.txt" | median)
  echo
  echo "journal on / off: $(awk -v a="$on" -v b="$off" 'BEGIN { printf "%.3f", a / b }') (goal ≤ 1.05);" \
    "$events events in the journal"
  exit 0
fi
for loss in 0 5; do
  : >"$work/search$loss.txt"
  for r in $(seq "$rounds"); do search_round "$loss" "$r" >>"$work/search$loss.txt"; done
  : >"$work/write$loss.txt"
  for r in $(seq "$rounds"); do write_round "$loss" "$r" >>"$work/write$loss.txt"; done
done

echo
echo "| run | median ms after the wait | worst ms | modules (worst round) | goal |"
echo "|---|---:|---:|---|---|"
for loss in 0 5; do
  f="$work/search$loss.txt"
  s_med=$(cut -d' ' -f1 "$f" | median)
  s_worst=$(cut -d' ' -f1 "$f" | worst)
  s_found=$(cut -d' ' -f2 "$f" | sort -n | head -1)
  goal=$([ "$loss" = 0 ] && echo "$modules within 100 ms" || echo "(no goal)")
  echo "| search, $loss % loss each way | $s_med | $s_worst | $s_found / $modules listed | $goal |"
done
for loss in 0 5; do
  f="$work/write$loss.txt"
  w_med=$(cut -d' ' -f1 "$f" | median)
  w_worst=$(cut -d' ' -f1 "$f" | worst)
  w_ok=$(cut -d' ' -f2 "$f" | sort -n | head -1)
  w_distinct=$(cut -d' ' -f3 "$f" | sort -n | head -1)
  goal=$([ "$loss" = 0 ] && echo "≤ 3000 ms" || echo "≤ 6000 ms")
  echo "| write --all --ip-from, $loss % loss each way | $w_med | $w_worst | $w_ok / $modules verified, $w_distinct distinct addresses | $modules, $goal |"
done
