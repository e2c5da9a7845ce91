#!/usr/bin/python
# SPDX-License-Identifier: Apache-2.0

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: backup
short_description: Keep each I/O module's configuration in a file of its own, on the site host or the controller
description:
  - Runs C(confdev-cli backup --json) on the site host, which reads every block of each module into one profile
    file, C(<dest>/<uid>.json), in the format M(confdev.fleet.restore) and M(confdev.fleet.apply) take back.
  - A file that already holds the module as it is stays untouched, so a second run reports C(changed=false).
  - With I(fetch) the files go to I(dest) on the controller instead; they never land on the site host.
  - Check mode reads the modules and writes no file; C(changed) tells whether a file would change.
version_added: "1.1.0"
author: confdev developers (@confdev)
options:
  dest:
    description:
      - The folder of the files, on the site host (made when missing), or with I(fetch) on the controller.
    type: path
    required: true
  fetch:
    description: Write the files into I(dest) on the controller.
    type: bool
    default: false
  show_secrets:
    description:
      - Keep the MQTT password and device secret in the files; each file that holds one is then private (mode
        0600). Without it they are C(null), which M(confdev.fleet.restore) reads as "keep the module's".
      - With I(fetch), the module's answer (the files' texts) is then censored in C(-vvv) output and the log, as
        for a C(no_log) task; the task's result holds no text either way.
    type: bool
    default: false
  uids:
    description: Modules by their 24-digit MCU id. Exactly one of I(uids), I(all) and I(serial) is required.
    type: list
    elements: str
    default: []
  all:
    description: Every module that a search of the segment finds.
    type: bool
    default: false
extends_documentation_fragment:
  - confdev.fleet.target
  - confdev.fleet.engine
attributes:
  action:
    description: With I(fetch), the module's action plugin writes the files on the controller.
    support: full
  check_mode:
    description: Reads the modules and writes no file.
    support: full
  diff_mode:
    description: Not supported; I(modules) says which file changed.
    support: none
notes:
  - The task fails when a module could not be read or its file not written; the others are still kept.
seealso:
  - module: confdev.fleet.restore
'''

EXAMPLES = r'''
- name: Every module of the segment into /var/backups/confdev on the site host
  confdev.fleet.backup:
    all: true
    dest: /var/backups/confdev

- name: The same, on the controller, one folder a site, secrets kept (files 0600)
  confdev.fleet.backup:
    all: true
    dest: "backups/{{ inventory_hostname }}"
    fetch: true
    show_secrets: true
'''

RETURN = r'''
changed:
  description: Whether a file changed (in check mode, would change).
  returned: always
  type: bool
msg:
  description: How many modules were kept and how many files changed, or which modules failed and why.
  returned: always
  type: str
  sample: "3 modules, 1 files changed"
rc:
  description: The exit status of confdev-cli (1 a module failed, 2 a usage or file error, 3 no interface).
  returned: failure
  type: int
stderr:
  description: What confdev-cli said on standard error.
  returned: failure
  type: str
cmd:
  description: The command that was run, when it gave no per-module answer.
  returned: failure
  type: list
  elements: str
files:
  description: The files of the modules read, on the site host or with I(fetch) on the controller.
  returned: always
  type: list
  elements: str
  sample: ["/var/backups/confdev/3a0c1b2d4e5f60718293a4b5.json"]
modules:
  description: One result per module.
  returned: always
  type: list
  elements: dict
  contains:
    uid:
      description: The module's 24-digit MCU id.
      type: str
    ok:
      description: Whether the module was read and its file written (or compared, in check mode).
      type: bool
    error:
      description: Why the module failed; null when it succeeded.
      type: str
    changed:
      description: Whether its file changed (in check mode, would change).
      type: bool
    file:
      description: Its file.
      type: str
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.confdev.fleet.plugins.module_utils.confdev_cli import (
    TARGET_ARGS, TARGET_EXCLUSIVE, finish, run_cli, target_args)


def main():
    argument_spec = dict(
        dest=dict(type='path', required=True),
        fetch=dict(type='bool', default=False),
        show_secrets=dict(type='bool', default=False),
    )
    argument_spec.update(TARGET_ARGS)
    module = AnsibleModule(argument_spec=argument_spec, mutually_exclusive=TARGET_EXCLUSIVE,
                           required_one_of=TARGET_EXCLUSIVE, supports_check_mode=True)
    params = module.params
    # Fetched, the files' texts come back in the results and the action plugin writes them.
    words = ['backup', '-o', '-' if params['fetch'] else params['dest']] + target_args(params)
    if module.check_mode and not params['fetch']:
        words.append('--check')
    if params['show_secrets']:
        words.append('--show-secrets')
    rc, results, err = run_cli(module, words)
    result = dict(changed=any(m.get('changed') for m in results), modules=results,
                  files=[m['file'] for m in results if m['ok'] and m.get('file')])
    finish(module, result, results, rc, err, 'files changed')


if __name__ == '__main__':
    main()
