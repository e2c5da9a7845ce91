#!/usr/bin/env bash
# Configures build/ (build-qt6/ with CONFDEV_QT_VERSION=6) with the benchmarks when it is not yet and
# builds one benchmark target quietly, showing the output only when the build fails.
# Usage: bench/build.sh <target>
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/qtversion.sh
if ! grep -qs '^CONFDEV_BUILD_BENCH:BOOL=ON$' "$confdev_build"/CMakeCache.txt; then
  cmake -S . -B "$confdev_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCONFDEV_BUILD_BENCH=ON -DCONFDEV_BUILD_DEVSIM=ON \
    -DCONFDEV_QT_VERSION="$CONFDEV_QT_VERSION" ${CONFDEV_CMAKE_ARGS:-} >/dev/null
fi
if ! out=$(cmake --build "$confdev_build" -j"$(nproc)" --target "$1" 2>&1); then
  echo "$out" >&2
  exit 1
fi
