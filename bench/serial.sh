#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the serial benchmark and runs it over a pty pair with the line-paced simulator at 1200, 2400, 4800, 9600 and 115200 baud.
# Usage: bench/serial.sh [--rounds n]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/qtversion.sh
bench/build.sh confdev-serialbench
exec "$confdev_build"/bench/serial/confdev-serialbench "$@"
