#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Shows the batch dialog after a run: the real window under Xvfb searches a segment of five simulated
# modules, gives them consecutive addresses, and what the screen shows of the dialog goes to
# docs/screenshot-batch.png; then the main window after a second search, whose table shows the new
# configured addresses beside the one all five still use, marked as a conflict, to
# docs/screenshot-table.png (beside the first picture). The segment is a pair of network namespaces made here and removed on exit,
# so nothing reaches the machine's own network; it needs root.
# Usage: scripts/screenshot-batch.sh [output.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot-batch.png}

if [ "${CONFDEV_SCREENSHOT_INSIDE:-}" != 1 ]; then
  [ "$(id -u)" -eq 0 ] || { echo "screenshot-batch: network namespaces need root" >&2; exit 1; }
  scripts/setup.sh iproute2 xvfb xauth imagemagick fonts-noto-cjk
  mkdir -p "$(dirname "$out")"
  CONFDEV_SCREENSHOT_INSIDE=1 exec xvfb-run -a -s "-screen 0 1366x768x24 -nolisten tcp" "$0" "$out"
fi

modules=5
pc=cdshot-pc-$$
mod=cdshot-mod-$$
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  ip netns del "$pc" 2>/dev/null || true
  ip netns del "$mod" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

wait_for() {
  for _ in $(seq 300); do
    if [ -e "$1" ] && grep -q "$2" "$1"; then return 0; fi
    sleep 0.1
  done
  echo "screenshot-batch: timed out waiting for $2 in $1" >&2
  return 1
}

ip netns add "$pc"
ip netns add "$mod"
ip link add "cdpc$$" netns "$pc" type veth peer name "cdmod$$" netns "$mod"
ip -n "$pc" addr add 10.63.0.1/24 dev "cdpc$$"
ip -n "$mod" addr add 10.63.0.2/24 dev "cdmod$$"
for ns in "$pc" "$mod"; do ip -n "$ns" link set lo up; done
ip -n "$pc" link set "cdpc$$" up
ip -n "$mod" link set "cdmod$$" up
# A veth end carries datagrams only once the kernel reports its carrier.
for _ in $(seq 50); do
  ip -n "$pc" -o link show "cdpc$$" | grep -q LOWER_UP && break
  sleep 0.1
done

ip netns exec "$mod" build/tools/devsim/confdev-devsim --udp --modules "$modules" >/dev/null 2>"$work/devsim.err" &
pids+=($!)
wait_for "$work/devsim.err" ready

ip netns exec "$pc" env QT_QPA_PLATFORM=xcb build/tools/screenshot/confdev-batchshot "$modules" \
  >"$work/window" 2>"$work/tool.err" &
pids+=($!)
wait_for "$work/window" '^window '
window=$(sed -n 's/^window //p' "$work/window")
sleep 1
import -window "$window" "$out"
echo "wrote $out"
wait_for "$work/window" '^table '
sleep 1
table_out=$(dirname "$out")/screenshot-table.png
import -window "$(sed -n 's/^table //p' "$work/window")" "$table_out"
echo "wrote $table_out"
