#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Configures the outer project in tests/subproject against this source tree, builds it and runs its program.
# Usage: tests/subproject/check.sh <confdev source dir> <build dir> [cmake]
set -euo pipefail
root=$1
build=$2
cmake=${3:-cmake}

rm -rf "$build"
"$cmake" -S "$root/tests/subproject" -B "$build" -DCONFDEV_ROOT="$root" -DCONFDEV_QT_VERSION="${CONFDEV_QT_VERSION:-5}" \
  >"$build.log" 2>&1 || { cat "$build.log"; exit 1; }
"$cmake" --build "$build" -j4 >>"$build.log" 2>&1 || { cat "$build.log"; exit 1; }
"$build/confdev-outer"
