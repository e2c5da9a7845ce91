#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds confdev-cli and the simulator and configures a segment of simulated modules with one command, as
# root inside a private network namespace holding the namespaces the run makes and removes, so that nothing
# it broadcasts can reach this machine's network.
# Usage: bench/fleet.sh [--rounds n] [--modules n] [--journal]
#   --journal  the write without loss, by turns with the change journal off and on
set -euo pipefail
cd "$(dirname "$0")/.."
bench/build.sh confdev-cli
bench/build.sh confdev-devsim
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
exec "${sudo_cmd[@]}" unshare --net -- bash bench/fleet/run.sh "$@"
