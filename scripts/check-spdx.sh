#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks that every source file of the repository names its licence in its first three lines.
# Usage: scripts/check-spdx.sh   (lists the files without the line and fails when there are any)
set -euo pipefail
cd "$(dirname "$0")/.."

tag='SPDX-License-Identifier: Apache-2.0'
missing=0
while IFS= read -r -d '' file; do
  if ! head -n 3 -- "$file" | grep -qF "$tag"; then
    echo "no '$tag' in the first 3 lines: $file"
    missing=$((missing + 1))
  fi
done < <(git ls-files -z --cached --others --exclude-standard -- \
  '*.h' '*.cpp' '*.sh' '*CMakeLists.txt' '*.cmake')

if [ "$missing" -gt 0 ]; then
  echo "check-spdx: $missing file(s) without a licence line" >&2
  exit 1
fi
echo "check-spdx: every source file names its licence"
