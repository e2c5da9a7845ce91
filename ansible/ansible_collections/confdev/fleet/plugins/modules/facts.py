#!/usr/bin/python
# SPDX-License-Identifier: Apache-2.0

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: facts
short_description: The I/O modules of a site, with their identity and every configuration block
description:
  - Runs C(confdev-cli facts --json) on the site host and returns its modules as the fact C(confdev_modules).
  - Each module is listed with its id, its identity (model, interfaces, MAC) and its serial, Ethernet, CAN and
    MQTT blocks in the profile file's field names. The MQTT password and device secret are always null.
  - Nothing is written to a module, so check mode runs it as usual.
version_added: "1.0.0"
author: confdev developers (@confdev)
options:
  uids:
    description: Modules by their 24-digit MCU id. Without I(uids) or I(serial), every module a search finds.
    type: list
    elements: str
    default: []
  all:
    description: Every module that a search of the segment finds (also the default without I(uids) or I(serial)).
    type: bool
    default: false
extends_documentation_fragment:
  - confdev.fleet.target
  - confdev.fleet.engine
attributes:
  check_mode:
    description: Reads, as in a normal run; nothing is ever written.
    support: full
  diff_mode:
    description: Not supported; nothing is changed.
    support: none
  facts:
    description: Sets the fact C(confdev_modules).
    support: full
notes:
  - The task fails when a module could not be read; the fact still lists every module, each with C(ok) and C(error).
'''

EXAMPLES = r'''
- name: The modules of the site
  confdev.fleet.facts:

- name: Addresses in use, per module
  ansible.builtin.debug:
    msg: "{{ confdev_modules | map(attribute='eth.curIp') | list }}"
'''

RETURN = r'''
ansible_facts:
  description: The facts set.
  returned: always
  type: dict
  contains:
    confdev_modules:
      description: One entry per module, as confdev-cli facts --json gives it.
      type: list
      elements: dict
      sample: [{"uid": "3a0c1b2d4e5f60718293a4b5", "ok": true, "error": null,
                "device": {"model": "QV-IOM-100", "mac": "00:12:34:56:78:a9", "commIfMask": 145,
                           "layoutVersion": 1, "uid": "3a0c1b2d4e5f60718293a4b5"},
                "eth": {"dhcpEn": false, "ip": "192.168.1.30", "curIp": "192.168.1.30", "mask": "255.255.255.0"}}]
modules:
  description: The same list as C(confdev_modules).
  returned: always
  type: list
  elements: dict
msg:
  description: How many modules were read, or how many could not be.
  returned: always
  type: str
  sample: "3 modules"
rc:
  description: The exit status of confdev-cli (1 a module failed, 2 a usage error, 3 no interface).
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
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.confdev.fleet.plugins.module_utils.confdev_cli import (
    TARGET_ARGS, TARGET_EXCLUSIVE, failed_modules, run_cli, target_args)


def main():
    module = AnsibleModule(argument_spec=dict(TARGET_ARGS), mutually_exclusive=TARGET_EXCLUSIVE,
                           supports_check_mode=True)
    rc, modules, err = run_cli(module, ['facts'] + target_args(module.params))
    result = dict(changed=False, ansible_facts=dict(confdev_modules=modules), modules=modules)
    failed = failed_modules(modules)
    if failed or rc != 0:
        result['msg'] = '%d of %d modules could not be read' % (len(failed), len(modules))
        result['rc'] = rc
        result['stderr'] = err
        module.fail_json(**result)
    result['msg'] = '%d modules' % len(modules)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
