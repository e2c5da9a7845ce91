#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Ethernet segment benchmark and runs it as root inside a private network namespace, so that
# nothing it broadcasts can reach this machine's network. The tool's diagnostic log goes to
# build/ethsegmentbench.log (build-qt6/ with CONFDEV_QT_VERSION=6).
# With --stock-limit (root only) the run sees the receive-buffer limit of a stock Debian PC:
# net.core.rmem_max is set to 212992 for the run and set back to its old value however the run ends.
# That limit is global to the machine, so keep such runs short and never run them beside tests.
# --loss PERCENT makes the simulated modules lose that share of the requests and, independently, of the answers.
# With --traffic each round also times the tool with the window's traffic view shown (offscreen) and
# recording every frame.
# Usage: bench/ethsegment.sh [--stock-limit] [--rounds n] [--modules 1,50,250,1000] [--broadcast-reply]
#                            [--loss PERCENT] [--traffic]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/qtversion.sh
stock_limit=212992
stock=0
args=()
for arg in "$@"; do
  if [ "$arg" = --stock-limit ]; then stock=1; else args+=("$arg"); fi
done
bench/build.sh confdev-ethsegmentbench
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if [ "$stock" -eq 1 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "--stock-limit needs root: it sets net.core.rmem_max for the run" >&2
    exit 2
  fi
  old_limit=$(sysctl -n net.core.rmem_max)
  trap 'sysctl -q -w net.core.rmem_max="$old_limit"' EXIT
  trap 'exit 130' INT TERM HUP
  sysctl -q -w net.core.rmem_max="$stock_limit"
fi
"${sudo_cmd[@]}" unshare --net -- bash -c 'ip link set lo up && log=$1 && shift && exec "$@" 2>"$log"' bash \
  "$confdev_build"/ethsegmentbench.log "$confdev_build"/bench/ethsegment/confdev-ethsegmentbench "${args[@]}"
