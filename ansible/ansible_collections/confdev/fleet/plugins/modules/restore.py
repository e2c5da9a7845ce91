#!/usr/bin/python
# SPDX-License-Identifier: Apache-2.0

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: restore
short_description: Give each I/O module back what its backup file holds
description:
  - Runs C(confdev-cli restore --json) on the site host, which applies each C(<uid>.json) of a backup folder (as
    M(confdev.fleet.backup) writes it) to the module of that id; a file whose module is another is refused.
    As with M(confdev.fleet.apply), each module is read and compared first and only the blocks that differ are
    written, so a second run reports C(changed=false).
  - A secret the file holds as C(null) keeps the module's value.
  - Check mode compares and writes nothing; diff mode shows each differing field, before and after.
version_added: "1.1.0"
author: confdev developers (@confdev)
options:
  src:
    description:
      - The backup folder, on the controller (sent to the task's private folder on the site host for the run,
        and found as the C(copy) module finds a source), or on the site host with I(remote_src). Errors name it.
    type: path
    required: true
  remote_src:
    description: I(src) is a folder on the site host.
    type: bool
    default: false
  show_secrets:
    description: Show the MQTT password and device secret in the diff instead of C(********) and C((changed)).
    type: bool
    default: false
extends_documentation_fragment:
  - confdev.fleet.engine
attributes:
  action:
    description: A folder on the controller is sent by the module's action plugin.
    support: full
  check_mode:
    description: Compares and writes nothing; C(changed) tells whether a module would be written.
    support: full
  diff_mode:
    description: Each changed module's differing fields, before and after.
    support: full
notes:
  - The modules are reached over Ethernet by their ids. The task fails when any module failed; the others are
    still restored, and I(modules) says which.
seealso:
  - module: confdev.fleet.backup
  - module: confdev.fleet.apply
'''

EXAMPLES = r'''
- name: What restoring the controller's backup would change
  confdev.fleet.restore:
    src: "backups/{{ inventory_hostname }}"
  check_mode: true
  diff: true

- name: Restore the backup kept on the site host
  confdev.fleet.restore:
    src: /var/backups/confdev
    remote_src: true
'''

RETURN = r'''
changed:
  description: Whether any module had a block written (in check mode, would have).
  returned: always
  type: bool
msg:
  description: How many modules were restored and changed, or which failed and why.
  returned: always
  type: str
  sample: "3 modules, 1 changed"
rc:
  description: The exit status of confdev-cli (1 a module failed, 2 a usage or file error, 3 no interface).
  returned: failure
  type: int
stderr:
  description: What confdev-cli said on standard error, naming the backup folder's files.
  returned: failure
  type: str
  sample: "confdev-cli: backups/site1/3a0c1b2d4e5f60718293a4b5.json: holds module 00112233445566778899aa01, not
    the one the file is named after"
cmd:
  description: The command that was run, when it gave no per-module answer.
  returned: failure
  type: list
  elements: str
modules:
  description: One result per module, as M(confdev.fleet.apply) gives them.
  returned: always
  type: list
  elements: dict
  contains:
    uid:
      description: The module's 24-digit MCU id.
      type: str
    ok:
      description: Whether the module was read, compared and, where it differed, written and verified.
      type: bool
    error:
      description: Why the module failed, naming the step; null when it succeeded.
      type: str
    changed:
      description: Whether a block of this module differed.
      type: bool
    diff:
      description: Block, then field, then C(before) and C(after).
      type: dict
    changes:
      description: One line a changed field.
      type: list
      elements: str
    before:
      description: The blocks compared, as the module held them; secrets null.
      type: dict
    after:
      description: The same blocks after the run (in check mode, as they would be).
      type: dict
diff:
  description: In diff mode, one entry per changed module, the differing fields before and after.
  returned: when diff mode is on and a module changed
  type: list
  elements: dict
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.confdev.fleet.plugins.module_utils.confdev_cli import (
    ENGINE_ARGS, ansible_diff, finish, run_cli, target_args)


def main():
    argument_spec = dict(
        src=dict(type='path', required=True),
        remote_src=dict(type='bool', default=False),
        show_secrets=dict(type='bool', default=False),
    )
    argument_spec.update(ENGINE_ARGS)
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    params = module.params
    words = ['restore', params['src']] + target_args(params)
    if module.check_mode:
        words.append('--check')
    if params['show_secrets']:
        words.append('--show-secrets')
    rc, results, err = run_cli(module, words)
    result = dict(changed=any(m.get('changed') for m in results), modules=results)
    if module._diff:
        result['diff'] = ansible_diff(results)
    finish(module, result, results, rc, err, 'changed')


if __name__ == '__main__':
    main()
