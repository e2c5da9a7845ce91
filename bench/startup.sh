#!/usr/bin/env bash
# Builds the start-up benchmark and runs it: confdev against an empty QMainWindow, offscreen.
# Usage: bench/startup.sh [--rounds n]
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CONFDEV_CMAKE_ARGS:-}
if ! out=$(cmake --build build -j"$(nproc)" --target confdev-startupbench 2>&1); then
  echo "$out" >&2
  exit 1
fi
exec build/bench/startup/confdev-startupbench "$@"
