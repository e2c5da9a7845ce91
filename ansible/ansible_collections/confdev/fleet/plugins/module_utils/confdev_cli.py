# SPDX-License-Identifier: Apache-2.0
# What the collection's modules share: the options that name the modules to reach, and one run of
# confdev-cli with --json. Every device step is confdev-cli's; this only builds its command line and
# reads its answer.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json

# The options of the modules' TARGET, as confdev-cli takes them.
TARGET_ARGS = dict(
    uids=dict(type='list', elements='str', default=[]),
    all=dict(type='bool', default=False),
    serial=dict(type='str'),
    baud=dict(type='int'),
    parity=dict(type='str', choices=['none', 'odd', 'even']),
    stop_bits=dict(type='int', choices=[1, 2]),
    address=dict(type='int'),
    wait=dict(type='int'),
    cli=dict(type='path', default='confdev-cli'),
)

TARGET_EXCLUSIVE = [['uids', 'all', 'serial']]


def target_args(params):
    """The command line words of the target options that are set."""
    words = []
    for uid in params['uids']:
        words += ['--uid', uid]
    if params['all']:
        words.append('--all')
    if params['serial']:
        words += ['--serial', params['serial']]
    for option, name in (('baud', '--baud'), ('parity', '--parity'), ('stop_bits', '--stop-bits'),
                         ('address', '--address'), ('wait', '--wait')):
        if params[option] is not None:
            words += [name, str(params[option])]
    return words


def shape_error(modules):
    """Why the CLI's answer is not the array of per-module results it prints, or None when it is."""
    if not isinstance(modules, list):
        return 'not an array of modules'
    for index, entry in enumerate(modules):
        where = 'entry %d' % index
        if not isinstance(entry, dict):
            return '%s is not an object' % where
        # A module on a serial line that never named itself has a uid of null.
        if 'uid' not in entry or not isinstance(entry['uid'], (str, type(None))):
            return '%s has no uid' % where
        if not isinstance(entry.get('ok'), bool):
            return '%s (%s) has no ok of true or false' % (where, entry['uid'])
        if entry.get('error') is not None and not isinstance(entry['error'], str):
            return '%s (%s) has an error that is no text' % (where, entry['uid'])
        if 'changed' in entry and not isinstance(entry['changed'], bool):
            return '%s (%s) has a changed that is not true or false' % (where, entry['uid'])
        diff = entry.get('diff')
        if diff is None:
            continue
        fields = diff.values() if isinstance(diff, dict) else [None]
        if not all(isinstance(block, dict) and all(isinstance(change, dict) and 'before' in change
                                                   and 'after' in change for change in block.values())
                   for block in fields):
            return '%s (%s) has a diff that is not block, field, before and after' % (where, entry['uid'])
    return None


def run_cli(module, words):
    """Runs confdev-cli with words and --json; returns (exit status, the parsed array, stderr).

    Fails the task when the program gave no array of per-module results: a usage or file error (status 2)
    or an interface that could not be opened (status 3) say why on stderr; an answer of another shape is
    named, with the command, instead of failing later in the module.
    """
    command = [module.params['cli']] + words + ['--json']
    rc, out, err = module.run_command(command, environ_update={'CONFDEV_FACE': 'ansible'})
    try:
        modules = json.loads(out) if out.strip() else None
    except ValueError:
        modules = None
    if modules is None:
        module.fail_json(msg='confdev-cli failed with status %d: %s' % (rc, err.strip() or out.strip()),
                         rc=rc, stderr=err, cmd=command)
    problem = shape_error(modules)
    if problem:
        module.fail_json(msg='confdev-cli %s gave output of an unexpected shape: %s' % (words[0], problem),
                         rc=rc, stdout=out, stderr=err, cmd=command)
    return rc, modules, err


def failed_modules(modules):
    """The per-module results that did not succeed."""
    return [m for m in modules if not m.get('ok')]
