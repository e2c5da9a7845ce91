#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the traffic record benchmark (Release, in build-release/, or build-qt6-release/ with
# CONFDEV_QT_VERSION=6) and runs it in a private network namespace with only loopback up: it binds one
# UDP socket on loopback to time the Ethernet tap, and sends nothing; the traffic view's detail pane is drawn
# on the offscreen platform.
# Usage: bench/traffic.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/qtversion.sh
build=$confdev_build-release
bench/build.sh confdev-trafficbench "$build" Release
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" unshare --net -- bash -c \
  'ip link set lo up && log=$1 && shift && QT_QPA_PLATFORM=offscreen exec "$@" 2>"$log"' bash \
  "$build"/trafficbench.log "$build"/bench/traffic/confdev-trafficbench
