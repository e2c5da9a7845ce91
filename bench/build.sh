#!/usr/bin/env bash
# Configures the build directory when it is not yet and builds one benchmark target quietly, showing
# the output only when the build fails.
# Usage: bench/build.sh <target> [<build dir> <build type>]   (default build/, RelWithDebInfo)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${2:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="${3:-RelWithDebInfo}" ${CONFDEV_CMAKE_ARGS:-}
if ! out=$(cmake --build "$build" -j"$(nproc)" --target "$1" 2>&1); then
  echo "$out" >&2
  exit 1
fi
