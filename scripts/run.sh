#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds confdev alone (installing what Debian packages it needs) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/qtversion.sh
CONFDEV_CMAKE_ARGS="-DCONFDEV_BUILD_TESTS=OFF -DCONFDEV_BUILD_DEVSIM=OFF -DCONFDEV_BUILD_BENCH=OFF ${CONFDEV_CMAKE_ARGS:-}" \
  scripts/setup.sh
exec "$confdev_build"/confdev "$@"
