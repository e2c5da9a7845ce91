#!/usr/bin/env bash
# Installs the Debian packages that are missing, then configures and builds confdev into build/
# (or into $CONFDEV_BUILD_DIR).
# Usage: scripts/setup.sh [extra packages...]
set -euo pipefail
cd "$(dirname "$0")/.."

# libqt5svg5 draws the window icon at run time; the Linguist tools build the translations and
# qttranslations5-l10n gives Qt's own texts (standard buttons) in Chinese.
scripts/packages.sh cmake g++ make pkg-config qtbase5-dev libqt5serialport5-dev libqt5serialbus5-dev libqt5svg5 \
  libmodbus-dev qttools5-dev qttools5-dev-tools qttranslations5-l10n "$@"

build=${CONFDEV_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CONFDEV_CMAKE_ARGS:-}
cmake --build "$build" -j"$(nproc)"
