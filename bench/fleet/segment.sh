#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A simulated Ethernet segment for confdev-cli: two network namespaces of its own joined by a veth pair,
# confdev-devsim --udp in one of them. Sourced by the fleet benchmark; everything it makes is removed by
# segment_down, which the caller runs on every exit path.
# Needs root and iproute2.

seg_prefix="cdfleet$$"
seg_pc="${seg_prefix}pc"
seg_mod="${seg_prefix}mod"
seg_sim_pid=""
seg_dir=""

# segment_up DIR: the namespaces and the link; DIR receives the simulator's output.
segment_up() {
  seg_dir=$1
  ip netns add "$seg_pc"
  ip netns add "$seg_mod"
  ip link add "${seg_prefix}a" netns "$seg_pc" type veth peer name "${seg_prefix}b" netns "$seg_mod"
  ip -n "$seg_pc" addr add 10.9.0.1/16 dev "${seg_prefix}a"
  ip -n "$seg_mod" addr add 10.9.0.2/16 dev "${seg_prefix}b"
  for ns in "$seg_pc" "$seg_mod"; do ip -n "$ns" link set lo up; done
  ip -n "$seg_pc" link set "${seg_prefix}a" up
  ip -n "$seg_mod" link set "${seg_prefix}b" up
  # A broadcast sent before both ends are up is dropped.
  for _ in $(seq 100); do
    if ip -n "$seg_pc" link show "${seg_prefix}a" | grep -q 'state UP' \
      && ip -n "$seg_mod" link show "${seg_prefix}b" | grep -q 'state UP'; then
      return 0
    fi
    sleep 0.05
  done
  echo "segment: veth link did not come up" >&2
  return 1
}

# sim_start ARGS...: confdev-devsim --udp ARGS in the module namespace, once it serves.
sim_start() {
  sim_stop
  ip netns exec "$seg_mod" "$DEVSIM" --udp "$@" >"$seg_dir/sim.out" 2>"$seg_dir/sim.err" &
  seg_sim_pid=$!
  for _ in $(seq 200); do
    grep -q '^ready:' "$seg_dir/sim.err" 2>/dev/null && return 0
    kill -0 "$seg_sim_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "segment: the simulator did not start" >&2
  return 1
}

sim_stop() {
  if [ -n "$seg_sim_pid" ]; then
    kill "$seg_sim_pid" 2>/dev/null || true
    wait "$seg_sim_pid" 2>/dev/null || true
    seg_sim_pid=""
  fi
}

# pc ARGS...: runs a command in the PC namespace.
pc() {
  ip netns exec "$seg_pc" "$@"
}

segment_down() {
  sim_stop
  ip netns del "$seg_pc" 2>/dev/null || true
  ip netns del "$seg_mod" 2>/dev/null || true
}
