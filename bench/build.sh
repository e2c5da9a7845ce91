#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Configures the build directory with the benchmarks when it is not yet and builds one benchmark target
# quietly, showing the output only when the build fails.
# Usage: bench/build.sh <target> [<build dir> <build type>]
#   (default build/, or build-qt6/ with CONFDEV_QT_VERSION=6, and RelWithDebInfo)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/qtversion.sh
build=${2:-$confdev_build}
if ! grep -qs '^CONFDEV_BUILD_BENCH:BOOL=ON$' "$build/CMakeCache.txt"; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="${3:-RelWithDebInfo}" -DCONFDEV_BUILD_BENCH=ON -DCONFDEV_BUILD_DEVSIM=ON \
    -DCONFDEV_QT_VERSION="$CONFDEV_QT_VERSION" ${CONFDEV_CMAKE_ARGS:-} >/dev/null
fi
if ! out=$(cmake --build "$build" -j"$(nproc)" --target "$1" 2>&1); then
  echo "$out" >&2
  exit 1
fi
