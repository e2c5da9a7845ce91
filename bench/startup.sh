#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the start-up benchmark and runs it: confdev against an empty QMainWindow, offscreen.
# The window binds its UDP sockets while it starts; as root the runs stay in a private network
# namespace with only loopback up, so no start touches the machine's real network.
# Usage: bench/startup.sh [--rounds n]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/qtversion.sh
bench/build.sh confdev-startupbench
bench=("$confdev_build"/bench/startup/confdev-startupbench "$@")
if [ "$(id -u)" -eq 0 ]; then
  exec unshare --net -- bash -c 'ip link set lo up && exec "$@"' bash "${bench[@]}"
fi
exec "${bench[@]}"
