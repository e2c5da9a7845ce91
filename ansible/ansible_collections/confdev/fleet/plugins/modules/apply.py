#!/usr/bin/python
# SPDX-License-Identifier: Apache-2.0

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: apply
short_description: Bring a site's I/O modules to the state of a profile or site file
description:
  - Runs C(confdev-cli apply --json) on the site host, which reaches the modules of its Ethernet segment or
    serial line. Each module is read and compared field by field with the desired state; only the blocks
    that differ are written, the settings are saved once, and the written blocks are read back.
  - A module that already holds the state is not written, so a second run reports C(changed=false).
  - A site file names modules by their 24-digit id and gives each its own fields over common defaults; a
    profile is one configuration for the modules named by I(uids), I(all) or I(serial). The file format is
    described in the confdev documentation (docs/profile.md).
  - Check mode compares and writes nothing. Diff mode shows each differing field, before and after, per
    module; secrets appear as C(********) unless I(show_secrets).
version_added: "1.0.0"
author: confdev developers
options:
  src:
    description:
      - Path of the profile or site file on the site host.
      - Exactly one of I(src) and I(content) is required.
    type: path
  content:
    description:
      - The profile or site file itself, as a dictionary or as JSON text, for example
        C("{{ lookup('file', 'sites/' + inventory_hostname + '.json') }}").
      - It is written to a private temporary file on the site host for the run and removed afterwards. Like any
        argument it shows in verbose output; a file holding secrets is better kept on the site host (I(src)),
        or the task run with C(no_log).
    type: raw
  uids:
    description:
      - Modules by their 24-digit MCU id. Without I(uids), I(all) or I(serial), the modules the site file names.
    type: list
    elements: str
    default: []
  all:
    description:
      - Every module that a search of the segment finds, those the site file does not name getting its defaults.
    type: bool
    default: false
  show_secrets:
    description: Show the MQTT password and device secret in the diff instead of C(********).
    type: bool
    default: false
extends_documentation_fragment:
  - confdev.fleet.target
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
notes:
  - All device logic is confdev-cli's; the module builds its command line and maps its JSON answer.
  - The task fails when any module failed; the others have still been applied, and I(modules) says which.
'''

EXAMPLES = r'''
- name: Every module of the site as its site file says
  confdev.fleet.apply:
    content: "{{ lookup('file', 'sites/' + inventory_hostname + '.json') }}"

- name: What would change on every module found, with the fields
  confdev.fleet.apply:
    src: /etc/confdev/site.json
    all: true
  check_mode: true
  diff: true

- name: A replaced module takes its predecessor's configuration
  confdev.fleet.apply:
    src: /var/backups/confdev/3a0c1b2d4e5f60718293a4b5.json
    uids: [00112233445566778899aa01]

- name: The module on the RS-485 line at address 5
  confdev.fleet.apply:
    src: /etc/confdev/line.json
    serial: /dev/ttyUSB0
    baud: 19200
    address: 5
'''

RETURN = r'''
changed:
  description: Whether any module had a block written (in check mode, would have).
  returned: always
  type: bool
modules:
  description: One result per module, as confdev-cli apply --json gives it.
  returned: always
  type: list
  elements: dict
  contains:
    uid:
      description: The module's 24-digit MCU id.
      type: str
      sample: 3a0c1b2d4e5f60718293a4b5
    changed:
      description: Whether a block of this module differed.
      type: bool
    diff:
      description: Block, then field, then C(before) and C(after); secrets as C(********) unless I(show_secrets).
      type: dict
      sample: {"eth": {"ip": {"before": "192.168.1.30", "after": "192.168.1.50"}}}
    ok:
      description: Whether the module was read, compared and, where it differed, written and verified.
      type: bool
    error:
      description: Why the module failed, naming the step; null when it succeeded.
      type: str
      sample: "eth write: no answer after 8 attempts"
diff:
  description: In diff mode, one entry per changed module, the differing fields before and after.
  returned: when diff mode is on and a module changed
  type: list
  elements: dict
  sample: [{"before_header": "3a0c1b2d4e5f60718293a4b5", "after_header": "3a0c1b2d4e5f60718293a4b5",
            "before": "eth.ip: \"192.168.1.30\"\n", "after": "eth.ip: \"192.168.1.50\"\n"}]
'''

import json
import os
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.confdev.fleet.plugins.module_utils.confdev_cli import (
    TARGET_ARGS, TARGET_EXCLUSIVE, failed_modules, run_cli, target_args)


def ansible_diff(modules):
    """Ansible's form of the per-module diffs: one before/after text pair a changed module."""
    entries = []
    for m in modules:
        if not m.get('diff'):
            continue
        before, after = [], []
        for block in sorted(m['diff']):
            for field in sorted(m['diff'][block]):
                change = m['diff'][block][field]
                before.append('%s.%s: %s\n' % (block, field, json.dumps(change['before'])))
                after.append('%s.%s: %s\n' % (block, field, json.dumps(change['after'])))
        entries.append(dict(before_header=m['uid'], after_header=m['uid'],
                            before=''.join(before), after=''.join(after)))
    return entries


def main():
    argument_spec = dict(
        src=dict(type='path'),
        content=dict(type='raw'),
        show_secrets=dict(type='bool', default=False),
    )
    argument_spec.update(TARGET_ARGS)
    module = AnsibleModule(argument_spec=argument_spec,
                           mutually_exclusive=[['src', 'content']] + TARGET_EXCLUSIVE,
                           required_one_of=[['src', 'content']],
                           supports_check_mode=True)

    path = module.params['src']
    if path is None:
        content = module.params['content']
        text = content if isinstance(content, str) else json.dumps(content)
        # Private to this run: the file may hold a secret.
        descriptor, path = tempfile.mkstemp(suffix='.json', dir=module.tmpdir)
        with os.fdopen(descriptor, 'w') as f:
            f.write(text)

    words = ['apply', path] + target_args(module.params)
    if module.check_mode:
        words.append('--check')
    if module.params['show_secrets']:
        words.append('--show-secrets')
    rc, modules, err = run_cli(module, words)

    result = dict(changed=any(m.get('changed') for m in modules), modules=modules)
    if module._diff:
        result['diff'] = ansible_diff(modules)
    failed = failed_modules(modules)
    if failed or rc != 0:
        result['msg'] = '%d of %d modules failed: %s' % (
            len(failed), len(modules), '; '.join('%s: %s' % (m['uid'], m.get('error')) for m in failed))
        result['rc'] = rc
        result['stderr'] = err
        module.fail_json(**result)
    result['msg'] = '%d modules, %d changed' % (len(modules), sum(1 for m in modules if m.get('changed')))
    module.exit_json(**result)


if __name__ == '__main__':
    main()
