#!/usr/bin/env bash
# Builds confdev (installing what Debian packages it needs) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/confdev "$@"
