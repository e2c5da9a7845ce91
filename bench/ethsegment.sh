#!/usr/bin/env bash
# Builds the Ethernet segment benchmark and runs it as root inside a private network namespace, so that
# nothing it broadcasts can reach this machine's network. The tool's diagnostic log goes to
# build/ethsegmentbench.log.
# Usage: bench/ethsegment.sh [--rounds n] [--modules 1,50,250]
set -euo pipefail
cd "$(dirname "$0")/.."
bench/build.sh confdev-ethsegmentbench
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
exec "${sudo_cmd[@]}" unshare --net -- bash -c 'ip link set lo up && exec "$@" 2>build/ethsegmentbench.log' bash \
  build/bench/ethsegment/confdev-ethsegmentbench "$@"
