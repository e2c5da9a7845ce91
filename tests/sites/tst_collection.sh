#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The collection's own unit tests (its tests/unit: the command lines module_utils builds, how it reads
# confdev-cli's answers, the failures it reports), run by Debian's pytest with the collection importable as
# Ansible imports it, writing nothing into the tree.
# Usage: tst_collection.sh   (exit 77: skipped without pytest)
set -euo pipefail
ansible_dir=$(cd "$(dirname "$0")/../../ansible" && pwd)
if ! /usr/bin/python3 -c 'import pytest' 2>/dev/null; then
  if [ "${CI:-}" = true ]; then
    echo "required under CI: python3-pytest" >&2
    exit 1
  fi
  echo "SKIP: python3-pytest is not installed"
  exit 77
fi
cd "$ansible_dir"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH=$ansible_dir exec /usr/bin/python3 -m pytest -q -p no:cacheprovider \
  ansible_collections/confdev/fleet/tests/unit
