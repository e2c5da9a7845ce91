#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the device-table benchmark and runs it offscreen. The window binds its UDP sockets while it starts;
# as root the run stays in a private network namespace with only loopback up.
# Usage: bench/devicetable.sh [--modules n] [--rounds n]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/qtversion.sh
bench/build.sh confdev-devicetablebench
bench=(env QT_QPA_PLATFORM=offscreen "$confdev_build"/bench/devicetable/confdev-devicetablebench "$@")
if [ "$(id -u)" -eq 0 ]; then
  exec unshare --net -- bash -c 'ip link set lo up && exec "$@" 2>/dev/null' bash "${bench[@]}"
fi
exec "${bench[@]}" 2>/dev/null
