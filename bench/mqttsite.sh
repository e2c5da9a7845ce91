#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds confdev-cli and the simulator and checks a site of simulated modules that publish to a mosquitto broker
# of the run's own, as root inside a private network namespace holding the namespaces the run makes and removes,
# so that nothing it broadcasts can reach this machine's network and the broker is never the system's service.
# Usage: bench/mqttsite.sh [--rounds n] [--modules n] [--interval s]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/packages.sh mosquitto libmosquitto-dev
bench/build.sh confdev-cli
bench/build.sh confdev-devsim
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
exec "${sudo_cmd[@]}" unshare --net -- bash bench/mqttsite/run.sh "$@"
