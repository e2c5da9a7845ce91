#!/usr/bin/env bash
# Builds confdev (installing what Debian packages it needs) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh libqt5svg5
exec build/confdev "$@"
