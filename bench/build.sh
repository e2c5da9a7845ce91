#!/usr/bin/env bash
# Configures build/ with the benchmarks when it is not yet and builds one benchmark target quietly,
# showing the output only when the build fails.
# Usage: bench/build.sh <target>
set -euo pipefail
cd "$(dirname "$0")/.."
if ! grep -qs '^CONFDEV_BUILD_BENCH:BOOL=ON$' build/CMakeCache.txt; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCONFDEV_BUILD_BENCH=ON -DCONFDEV_BUILD_DEVSIM=ON \
    ${CONFDEV_CMAKE_ARGS:-} >/dev/null
fi
if ! out=$(cmake --build build -j"$(nproc)" --target "$1" 2>&1); then
  echo "$out" >&2
  exit 1
fi
