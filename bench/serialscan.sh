#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the line-scan benchmark and runs it on the simulated RS-485 bus (confdev-devsim --bus --line-rate)
# at 9600, 19200 and 115200 baud. The device session it scans with holds the Ethernet port's lock as well;
# as root it runs in a private network namespace with only loopback up.
# Usage: bench/serialscan.sh [--rounds n]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/qtversion.sh
bench/build.sh confdev-serialscanbench
bench=("$confdev_build"/bench/serialscan/confdev-serialscanbench "$@")
if [ "$(id -u)" -eq 0 ]; then
  exec unshare --net -- bash -c 'ip link set lo up && exec "$@"' bash "${bench[@]}"
fi
exec "${bench[@]}"
