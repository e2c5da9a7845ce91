#!/usr/bin/env bash
# Builds the Ethernet segment benchmark and runs it as root inside a private network namespace, so that
# nothing it broadcasts can reach this machine's network. The tool's diagnostic log goes to
# build/ethsegmentbench.log (build-qt6/ with CONFDEV_QT_VERSION=6).
# Usage: bench/ethsegment.sh [--rounds n] [--modules 1,50,250]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/qtversion.sh
bench/build.sh confdev-ethsegmentbench
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
exec "${sudo_cmd[@]}" unshare --net -- bash -c 'ip link set lo up && log=$1 && shift && exec "$@" 2>"$log"' bash \
  "$confdev_build"/ethsegmentbench.log "$confdev_build"/bench/ethsegment/confdev-ethsegmentbench "$@"
