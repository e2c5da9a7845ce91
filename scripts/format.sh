#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Formats the tracked C++ sources with clang-format and .clang-format, installing clang-format when missing.
# With --check it changes nothing, lists the files whose formatting differs and exits non-zero if any does.
# Usage: scripts/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
case "${1:-}" in
  --check) check=true ;;
  "") ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac

command -v clang-format >/dev/null || scripts/packages.sh clang-format

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if ! $check; then
  clang-format -i --style=file -- "${files[@]}"
  exit 0
fi

differ=()
for f in "${files[@]}"; do
  clang-format --style=file -- "$f" | cmp -s - "$f" || differ+=("$f")
done
if [ ${#differ[@]} -gt 0 ]; then
  echo "Formatting differs from .clang-format (scripts/format.sh fixes it):" >&2
  printf '  %s\n' "${differ[@]}" >&2
  exit 1
fi
