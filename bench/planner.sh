#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the write planner benchmark and runs it; it sends nothing.
# Usage: bench/planner.sh [--modules n] [--rounds n]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/qtversion.sh
bench/build.sh confdev-plannerbench
exec "$confdev_build"/bench/planner/confdev-plannerbench "$@"
