#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Brings the English translation up to date with the texts of the sources: new texts arrive as unfinished
# entries to be filled in (Qt Linguist, or by hand), texts no longer used are dropped.
# Usage: scripts/lupdate.sh [file.ts]   (default translations/confdev_en.ts)
set -euo pipefail
cd "$(dirname "$0")/.."
ts=${1:-translations/confdev_en.ts}

# Every folder whose code shows texts to the window's user; tests and the simulator show none, and
# confdev-cli speaks English to scripts whatever the locale.
sources=(main.cpp ui report prj comm)

# Without line numbers the file changes only when texts do, so merges of it stay small.
exec "${LUPDATE:-lupdate}" -silent -I . -locations none -no-obsolete -source-language zh_CN -target-language en "${sources[@]}" -ts "$ts"
