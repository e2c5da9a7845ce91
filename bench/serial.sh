#!/usr/bin/env bash
# Builds the serial benchmark and runs it over a pty pair with the line-paced simulator at 9600 and 115200 baud.
# Usage: bench/serial.sh [--rounds n]
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CONFDEV_CMAKE_ARGS:-}
if ! out=$(cmake --build build -j"$(nproc)" --target confdev-serialbench 2>&1); then
  echo "$out" >&2
  exit 1
fi
exec build/bench/serial/confdev-serialbench "$@"
