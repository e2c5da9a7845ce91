#!/usr/bin/env bash
# Builds the start-up benchmark and runs it: confdev against an empty QMainWindow, offscreen.
# The window binds its UDP sockets while it starts; as root the runs stay in a private network
# namespace with only loopback up, so no start touches the machine's real network.
# Usage: bench/startup.sh [--rounds n]
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CONFDEV_CMAKE_ARGS:-}
if ! out=$(cmake --build build -j"$(nproc)" --target confdev-startupbench 2>&1); then
  echo "$out" >&2
  exit 1
fi
bench=(build/bench/startup/confdev-startupbench "$@")
if [ "$(id -u)" -eq 0 ]; then
  exec unshare --net -- bash -c 'ip link set lo up && exec "$@"' bash "${bench[@]}"
fi
exec "${bench[@]}"
