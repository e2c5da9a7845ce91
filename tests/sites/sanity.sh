#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The collection's sanity, offline and without ansible-test's download: ansible-core's own validate-modules
# over its modules, run directly with Debian's Python (its voluptuous), each finding failing the check unless
# the collection's tests/sanity/ignore-2.14.txt names it as ansible-test would, and an entry that names none
# failing it as well; then ansible-lint over the collection and the example playbook, offline. A tool that is
# missing is skipped with a message (required under CI).
# Usage: sanity.sh WORK   (WORK: a private folder for the tools' home and outputs)
set -euo pipefail
work=$1
ansible_dir=$(cd "$(dirname "$0")/../../ansible" && pwd)
collection=$ansible_dir/ansible_collections/confdev/fleet
export PYTHONDONTWRITEBYTECODE=1 HOME=$work ANSIBLE_LOCAL_TEMP=$work ANSIBLE_COLLECTIONS_PATH=$ansible_dir

missing() {
  if [ "${CI:-}" = true ]; then
    echo "FAIL: required under CI: $1" >&2
    exit 1
  fi
  echo "SKIP: $1"
}

vm=$(/usr/bin/python3 -c 'import os, ansible_test
print(os.path.join(os.path.dirname(ansible_test.__file__), "_util/controller/sanity/validate-modules"))' 2>/dev/null) || vm=
if [ -z "$vm" ] || [ ! -f "$vm/validate.py" ]; then
  missing "validate-modules: ansible-core's ansible_test is not installed"
elif ! /usr/bin/python3 -c 'import voluptuous' 2>/dev/null; then
  missing "validate-modules: python3-voluptuous is not installed"
else
  version=$(sed -n 's/^version: *//p' "$collection/galaxy.yml")
  status=0
  (cd "$collection" && PYTHONPATH=$vm /usr/bin/python3 "$vm/validate.py" --format json --arg-spec \
    --collection ansible_collections/confdev/fleet --collection-version "$version" plugins/modules/*.py) \
    >"$work/validate-modules.json" 2>"$work/validate-modules.err" || status=$?
  # 3: findings reported; anything else but 0, or a word on stderr, is the tool failing.
  if { [ "$status" -ne 0 ] && [ "$status" -ne 3 ]; } || [ -s "$work/validate-modules.err" ]; then
    cat "$work/validate-modules.err" >&2
    echo "FAIL: validate-modules did not run (status $status)" >&2
    exit 1
  fi
  /usr/bin/python3 - "$work/validate-modules.json" "$collection/tests/sanity/ignore-2.14.txt" <<'EOF'
import json, sys
found = json.load(open(sys.argv[1]))
ignored = {}
for line in open(sys.argv[2]):
    entry = line.split('#', 1)[0].split()
    if entry:
        ignored[(entry[0], entry[1].split(':', 1)[1])] = False
errors = []
for path, report in sorted(found.items()):
    for item in report.get('errors', []):
        key = (path, item['code'])
        if key in ignored:
            ignored[key] = True
        else:
            errors.append('%s:%s: %s %s' % (path, item.get('line', 0), item['code'], item['msg']))
errors += ['%s: ignore entry %s matches nothing' % (sys.argv[2], code) for (path, code), used in ignored.items()
           if not used]
for e in errors:
    print('validate-modules: ' + e, file=sys.stderr)
sys.exit(1 if errors else 0)
EOF
  echo "validate-modules: the collection's modules pass"
fi

if ! command -v ansible-lint >/dev/null; then
  missing "ansible-lint is not installed"
else
  (cd "$collection" && ansible-lint --offline --nocolor) >"$work/lint.out" 2>&1 \
    || { cat "$work/lint.out" >&2; echo "FAIL: ansible-lint on the collection" >&2; exit 1; }
  (cd "$ansible_dir" && ansible-lint --offline --nocolor examples/site.yml) >"$work/lint.out" 2>&1 \
    || { cat "$work/lint.out" >&2; echo "FAIL: ansible-lint on the example playbook" >&2; exit 1; }
  echo "ansible-lint: the collection and the example playbook pass"
fi
