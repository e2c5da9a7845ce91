#!/usr/bin/env bash
# Configures build/ when it is not yet and builds one benchmark target quietly, showing the output
# only when the build fails.
# Usage: bench/build.sh <target>
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CONFDEV_CMAKE_ARGS:-}
if ! out=$(cmake --build build -j"$(nproc)" --target "$1" 2>&1); then
  echo "$out" >&2
  exit 1
fi
