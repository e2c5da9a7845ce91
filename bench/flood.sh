#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the flood benchmark (Release, in build-release/, or build-qt6-release/ with CONFDEV_QT_VERSION=6)
# and runs it as root inside a private network namespace, in which it makes two more namespaces of its own
# (the PC with the real window, a host that floods it) and removes them at the end; nothing it sends can
# reach this machine's network. The window's console log goes to floodbench.log in that build directory;
# it runs offscreen with a temporary home.
# Usage: bench/flood.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/qtversion.sh
build=$confdev_build-release
bench/build.sh confdev-floodbench "$build" Release
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" env HOME="$home" QT_QPA_PLATFORM=offscreen timeout 300 unshare --net -- bash -c \
  'ip link set lo up && log=$1 && shift && exec "$@" 2>"$log"' bash "$build"/floodbench.log \
  "$build"/bench/flood/confdev-floodbench
