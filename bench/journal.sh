#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the journal and report benchmark and runs it offscreen (the PDF is printed without a display).
# Usage: bench/journal.sh [--events n] [--modules n] [--rounds n] [--report-modules n]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/qtversion.sh
bench/build.sh confdev-journalbench
exec env QT_QPA_PLATFORM=offscreen "$confdev_build"/bench/journal/confdev-journalbench "$@" 2>/dev/null
