#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the line-scan benchmark and runs it on the simulated RS-485 bus (confdev-devsim --bus --line-rate)
# at 9600, 19200 and 115200 baud.
# Usage: bench/serialscan.sh [--rounds n]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/qtversion.sh
bench/build.sh confdev-serialscanbench
exec "$confdev_build"/bench/serialscan/confdev-serialscanbench "$@"
