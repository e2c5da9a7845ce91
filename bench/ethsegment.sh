#!/usr/bin/env bash
# Builds the Ethernet segment benchmark and runs it as root inside a private network namespace, so that
# nothing it broadcasts can reach this machine's network. The tool's diagnostic log goes to
# build/ethsegmentbench.log.
# Usage: bench/ethsegment.sh [--rounds n] [--modules 1,50,250]
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CONFDEV_CMAKE_ARGS:-}
if ! out=$(cmake --build build -j"$(nproc)" --target confdev-ethsegmentbench 2>&1); then
  echo "$out" >&2
  exit 1
fi
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
exec "${sudo_cmd[@]}" unshare --net -- bash -c 'ip link set lo up && exec "$@" 2>build/ethsegmentbench.log' bash \
  build/bench/ethsegment/confdev-ethsegmentbench "$@"
