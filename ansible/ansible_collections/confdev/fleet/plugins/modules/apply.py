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
    described in the confdev documentation (docs/profile.md). A block of the file may leave fields out; what
    that means is the I(state).
  - Check mode compares and writes nothing. Diff mode shows each differing field, before and after, per
    module; a secret's change shows as C(mqtt.password) going from C(********) to C((changed)) unless
    I(show_secrets).
  - The file's secrets never appear in the task's output or log, at any verbosity; the result holds a copy
    with them masked (I(site)).
version_added: "1.0.0"
author: confdev developers (@confdev)
options:
  src:
    description:
      - The profile or site file, on the controller (found like the C(copy) module's I(src), in the role's or the
        playbook's C(files)), or on the site host with I(remote_src). Its text reaches the site host with the
        module and never lands in a file there; errors name it and the path of the field inside it.
      - With I(state=parsed), a folder of C(<uid>.json) files as M(confdev.fleet.backup) writes them.
      - Exactly one of I(src) and I(content) is required, but for I(state=gathered), where a file only names the
        modules to read.
    type: path
  remote_src:
    description: I(src) is a path on the site host.
    type: bool
    default: false
  content:
    description:
      - The profile or site file itself, as a dictionary or as JSON text, for example
        C("{{ lookup('file', 'sites/' + inventory_hostname + '.json') }}").
      - Like I(src), it is never shown in the output or the log; errors name it C(content).
    type: raw
  state:
    description:
      - What the file means to the modules.
      - C(merged) sets only the fields the file gives; every field it leaves out keeps the module's value (a
        secret left out or C(null) too).
      - C(replaced) sets each block the file gives whole; a field it leaves out takes the factory value (a
        secret left out is emptied, one given as C(null) keeps the module's). Blocks the file does not give are
        left as they are.
      - C(overridden) is C(replaced) on every module of the site, the ones a search of the segment finds and the
        ones the file names, and a module it does not name gets its defaults. Defaults of an C(eth) block that
        gives only C(dhcpEn) true and an empty C(mqtt) block set every module of the site back to the factory's
        Ethernet and MQTT values, on DHCP.
      - C(gathered) reads the modules (those the file names, I(uids), I(serial), or every module a search finds)
        into I(gathered) and writes nothing.
      - C(rendered) gives, in I(rendered), the blocks the file gives each module it names (or each of I(uids)),
        without reaching a module.
      - C(parsed) reads the backup folder I(src) into I(parsed), without reaching a module.
    type: str
    choices: [merged, replaced, overridden, gathered, rendered, parsed]
    default: merged
  mqtt_password:
    description:
      - The MQTT password, over the file's, in every MQTT block the file gives (a vault variable, say). It reaches
        confdev-cli through its environment, never its command line.
    type: str
  device_secret:
    description: The MQTT device secret (Alibaba Cloud IoT platform), over the file's, as I(mqtt_password).
    type: str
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
    description:
      - Show the MQTT password and device secret in the diff instead of C(********) and C((changed)). A value given
        by I(mqtt_password) or I(device_secret) is masked all the same.
    type: bool
    default: false
extends_documentation_fragment:
  - confdev.fleet.target
  - confdev.fleet.engine
attributes:
  action:
    description: The file named by I(src) is read on the controller by the module's action plugin.
    support: full
  check_mode:
    description: Compares and writes nothing; C(changed) tells whether a module would be written.
    support: full
  diff_mode:
    description: Each changed module's differing fields, before and after.
    support: full
notes:
  - All device logic is confdev-cli's; the module builds its command line and maps its JSON answer.
  - The task fails when any module failed; the others have still been applied, and I(modules) says which.
  - A site host whose modules do not answer fails within a few seconds (8 sends of 350 ms), naming each module;
    I(attempts) and I(timeout) give a slow site longer.
seealso:
  - module: confdev.fleet.backup
  - module: confdev.fleet.restore
  - module: confdev.fleet.facts
'''

EXAMPLES = r'''
- name: Every module of the site as its site file on the controller says
  confdev.fleet.apply:
    src: "sites/{{ inventory_hostname }}.json"
    mqtt_password: "{{ vault_mqtt_password }}"

- name: What would change on every module found, with the fields
  confdev.fleet.apply:
    src: /etc/confdev/site.json
    remote_src: true
    all: true
  check_mode: true
  diff: true

- name: Only the MQTT password changes, whatever else the modules hold (merged)
  confdev.fleet.apply:
    content: {format: confdev-site, version: 1, defaults: {mqtt: {}},
              modules: {3a0c1b2d4e5f60718293a4b5: {}, 3a0c1b2d4e5f60718293a4b6: {}}}
    mqtt_password: "{{ vault_mqtt_password }}"

- name: The Ethernet block of every named module whole, factory values where the file is silent (replaced)
  confdev.fleet.apply:
    src: "sites/{{ inventory_hostname }}.json"
    state: replaced

- name: Every module of the segment exactly as the site file says, the others with its defaults (overridden)
  confdev.fleet.apply:
    src: "sites/{{ inventory_hostname }}.json"
    state: overridden

- name: The site as it is, as a site file (gathered)
  confdev.fleet.apply:
    state: gathered
    all: true
  register: site

- name: Keep it on the controller
  ansible.builtin.copy:
    content: "{{ site.gathered | to_nice_json }}"
    dest: "gathered/{{ inventory_hostname }}.json"
    mode: "0600"
  delegate_to: localhost

- name: The profiles the file gives its modules, reaching none (rendered)
  confdev.fleet.apply:
    src: "sites/{{ inventory_hostname }}.json"
    state: rendered

- name: A backup folder on the site host as a site file (parsed)
  confdev.fleet.apply:
    src: /var/backups/confdev
    remote_src: true
    state: parsed

- name: A replaced module takes its predecessor's configuration
  confdev.fleet.apply:
    src: /var/backups/confdev/3a0c1b2d4e5f60718293a4b5.json
    remote_src: true
    uids: [00112233445566778899aa01]

- name: The module on the RS-485 line at address 5
  confdev.fleet.apply:
    src: line.json
    serial: /dev/ttyUSB0
    baud: 19200
    address: 5
'''

RETURN = r'''
changed:
  description: Whether any module had a block written (in check mode, would have).
  returned: always
  type: bool
msg:
  description: How many modules were reached and changed, or which failed and why.
  returned: always
  type: str
  sample: "3 modules, 2 changed"
rc:
  description: The exit status of confdev-cli (1 a module failed, 2 a usage or file error, 3 no interface).
  returned: failure
  type: int
  sample: 1
stderr:
  description: What confdev-cli said on standard error, its messages naming the file and the field's path.
  returned: failure
  type: str
  sample: "confdev-cli: sites/site1.json: modules.3a0c1b2d4e5f60718293a4b5.eth.ip: 300.1.1.1 is not an IPv4 address"
cmd:
  description: The command that was run, when it gave no per-module answer.
  returned: failure
  type: list
  elements: str
site:
  description: The file given by I(content) or the controller's I(src), each secret it gives masked.
  returned: when the file came from the controller
  type: dict
  sample: {"format": "confdev-site", "version": 1, "defaults": {"mqtt": {"password": "********"}}}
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
    ok:
      description: Whether the module was read, compared and, where it differed, written and verified.
      type: bool
    error:
      description: Why the module failed, naming the step; null when it succeeded.
      type: str
      sample: "eth write: no answer after 8 attempts"
    changed:
      description: Whether a block of this module differed (with I(state) merged, replaced or overridden).
      type: bool
    diff:
      description: Block, then field, then C(before) and C(after); a secret as C(********) and C((changed)).
      type: dict
      sample: {"eth": {"ip": {"before": "192.168.1.30", "after": "192.168.1.50"}}}
    changes:
      description: One line a changed field, as the resource modules' C(commands) list them.
      type: list
      elements: str
      sample: ["eth.ip: 192.168.1.30 -> 192.168.1.50", "mqtt.password: (changed)"]
    before:
      description: The blocks compared, as the module held them; secrets null; null when the module failed.
      type: dict
      sample: {"eth": {"dhcpEn": false, "ip": "192.168.1.30", "mask": "255.255.255.0"}}
    after:
      description: The same blocks as the module holds them after the run (in check mode, would hold).
      type: dict
      sample: {"eth": {"dhcpEn": false, "ip": "192.168.1.50", "mask": "255.255.255.0"}}
diff:
  description: In diff mode, one entry per changed module, the differing fields before and after.
  returned: when diff mode is on and a module changed
  type: list
  elements: dict
  sample: [{"before_header": "3a0c1b2d4e5f60718293a4b5", "after_header": "3a0c1b2d4e5f60718293a4b5",
            "before": "eth.ip: \"192.168.1.30\"\n", "after": "eth.ip: \"192.168.1.50\"\n"}]
gathered:
  description: With I(state=gathered), the modules read, as a site file (secrets null) that I(content) takes back.
  returned: when I(state=gathered)
  type: dict
  sample: {"format": "confdev-site", "version": 1,
           "modules": {"3a0c1b2d4e5f60718293a4b5": {"eth": {"ip": "192.168.1.50", "dhcpEn": false}}}}
rendered:
  description: With I(state=rendered), the blocks the file gives each module, as a site file.
  returned: when I(state=rendered)
  type: dict
  sample: {"format": "confdev-site", "version": 1, "modules": {"3a0c1b2d4e5f60718293a4b5": {"eth": {"ip": "192.168.1.50"}}}}
parsed:
  description: With I(state=parsed), the backup folder's modules, as a site file.
  returned: when I(state=parsed)
  type: dict
  sample: {"format": "confdev-site", "version": 1, "modules": {"3a0c1b2d4e5f60718293a4b5": {"eth": {"ip": "192.168.1.30"}}}}
'''

import json

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.confdev.fleet.plugins.module_utils.confdev_cli import (
    TARGET_ARGS, TARGET_EXCLUSIVE, ansible_diff, finish, redacted, run_cli, secrets_environment, site_of,
    target_args)

WRITING = ('merged', 'replaced', 'overridden')
GIVING = ('gathered', 'rendered', 'parsed')


def main():
    argument_spec = dict(
        src=dict(type='path'),
        remote_src=dict(type='bool', default=False),
        content=dict(type='raw', no_log=True),
        state=dict(type='str', default='merged', choices=list(WRITING + GIVING)),
        mqtt_password=dict(type='str', no_log=True),
        device_secret=dict(type='str', no_log=True),
        show_secrets=dict(type='bool', default=False),
    )
    argument_spec.update(TARGET_ARGS)
    module = AnsibleModule(argument_spec=argument_spec,
                           mutually_exclusive=TARGET_EXCLUSIVE,
                           required_if=[['state', s, ['src', 'content'], True] for s in WRITING + ('rendered',)]
                           + [['state', 'parsed', ['src']]],
                           supports_check_mode=True)
    params = module.params
    state = params['state']

    words = ['apply']
    data = None
    result = dict(changed=False)
    if params['content'] is not None:
        content = params['content']
        data = content if isinstance(content, str) else json.dumps(content)
        # The action plugin hands over a controller's src as content, with src its name there.
        words += ['-', '--stdin-name', params['src'] or 'content']
        try:
            result['site'] = redacted(json.loads(data))
        except ValueError:
            # confdev-cli names what is wrong with it.
            pass
    elif params['src'] is not None:
        words.append(params['src'])
    words += ['--state', state] + target_args(params)
    if module.check_mode:
        words.append('--check')
    if params['show_secrets']:
        words.append('--show-secrets')
    environment = secrets_environment(params)
    if environment:
        words.append('--secrets-from-env')
    rc, results, err = run_cli(module, words, data=data, environ_update=environment)

    if state in GIVING:
        result[state] = site_of(results, state)
        results = [dict((k, v) for k, v in m.items() if k != state) for m in results]
    result['changed'] = any(m.get('changed') for m in results)
    result['modules'] = results
    if module._diff and state in WRITING:
        result['diff'] = ansible_diff(results)
    finish(module, result, results, rc, err, 'changed')


if __name__ == '__main__':
    main()
