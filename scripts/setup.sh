#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the Debian packages that are missing, then configures and builds confdev into build/ (Qt 5) or,
# with CONFDEV_QT_VERSION=6 in the environment, against Qt 6 into build-qt6/ (or into $CONFDEV_BUILD_DIR).
# Usage: [CONFDEV_QT_VERSION=6] scripts/setup.sh [extra packages...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/qtversion.sh

scripts/packages.sh cmake g++ make pkg-config "${confdev_qt_packages[@]}" libmodbus-dev libmosquitto-dev "$@"

build=${CONFDEV_BUILD_DIR:-$confdev_build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCONFDEV_QT_VERSION="$CONFDEV_QT_VERSION" ${CONFDEV_CMAKE_ARGS:-}
cmake --build "$build" -j"$(nproc)"
