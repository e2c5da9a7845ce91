# SPDX-License-Identifier: Apache-2.0
# What the collection's modules share: the options that name the modules to reach, one run of confdev-cli with
# --json and the check of its answer, and the mapping of its per-module results to Ansible's forms. Every device
# step is confdev-cli's; this only builds its command line and reads its answer.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import re

# The options of a run over many modules: the engine's sends and time-out, and the program.
ENGINE_ARGS = dict(
    attempts=dict(type='int'),
    timeout=dict(type='int'),
    cli=dict(type='path', default='confdev-cli'),
)

# The options of the modules' TARGET, as confdev-cli takes them, with the engine's.
TARGET_ARGS = dict(
    uids=dict(type='list', elements='str', default=[]),
    all=dict(type='bool', default=False),
    serial=dict(type='str'),
    baud=dict(type='int'),
    parity=dict(type='str', choices=['none', 'odd', 'even']),
    stop_bits=dict(type='int', choices=[1, 2]),
    address=dict(type='int'),
    wait=dict(type='int'),
    **ENGINE_ARGS
)

TARGET_EXCLUSIVE = [['uids', 'all', 'serial']]

# Option name, confdev-cli's option, for the valued options each module has of the above.
_VALUED = (('baud', '--baud'), ('parity', '--parity'), ('stop_bits', '--stop-bits'), ('address', '--address'),
           ('wait', '--wait'), ('attempts', '--attempts'), ('timeout', '--timeout'))

# What every per-module result holds, with the types it may have; null for a uid the serial line never gave.
_RESULT_FIELDS = (('uid', (str, type(None))), ('ok', (bool,)), ('error', (str, type(None))))
# What a result may hold beside them, with the types it must have then.
_OPTIONAL_FIELDS = (('changed', (bool,)), ('diff', (dict, type(None))), ('file', (str, type(None))),
                    ('content', (str, type(None))))
# A module's id, as a backup's file is named after it.
_UID = re.compile(r'[0-9a-f]{24}\Z')

# How a secret is shown in place of its value.
MASK = '********'


class CliAnswerError(Exception):
    """confdev-cli's standard output is not the array of per-module results it gives with --json."""


def target_args(params):
    """The command line words of the target and engine options that are set (of those params has)."""
    words = []
    for uid in params.get('uids') or []:
        words += ['--uid', uid]
    if params.get('all'):
        words.append('--all')
    if params.get('serial'):
        words += ['--serial', params['serial']]
    for option, name in _VALUED:
        if params.get(option) is not None:
            words += [name, str(params[option])]
    return words


def parse_results(out):
    """The per-module results in confdev-cli's --json answer out; CliAnswerError saying what is wrong otherwise."""
    if not out.strip():
        raise CliAnswerError('no answer on standard output')
    try:
        results = json.loads(out)
    except ValueError as e:
        raise CliAnswerError('an answer that is not JSON (%s)' % e)
    if not isinstance(results, list):
        raise CliAnswerError('a JSON %s, not an array of modules' % type(results).__name__)
    for index, result in enumerate(results, 1):
        if not isinstance(result, dict):
            raise CliAnswerError('module %d of the answer is a JSON %s, not an object' % (index, type(result).__name__))
        for field, types in _RESULT_FIELDS:
            if field not in result:
                raise CliAnswerError('module %d of the answer has no "%s"' % (index, field))
            if not isinstance(result[field], types):
                raise CliAnswerError('module %d of the answer has a "%s" of type %s'
                                     % (index, field, type(result[field]).__name__))
        for field, types in _OPTIONAL_FIELDS:
            if field in result and not isinstance(result[field], types):
                raise CliAnswerError('module %d of the answer has a "%s" of type %s'
                                     % (index, field, type(result[field]).__name__))
        # A fetched backup's text is written on the controller into a file named after the module's id.
        if result.get('content') is not None and not _UID.match(result['uid'] or ''):
            raise CliAnswerError('module %d of the answer has a file\'s content but a "uid" that is no module id'
                                 % index)
        if not _is_diff(result.get('diff') or {}):
            raise CliAnswerError('module %d of the answer has a "diff" that is not block, field, before and after'
                                 % index)
    return results


def _is_diff(diff):
    """Whether diff is {block: {field: {"before", "after"}}}, as ansible_diff reads it."""
    return all(isinstance(fields, dict) and all(isinstance(change, dict) and 'before' in change and 'after' in change
                                                for change in fields.values())
               for fields in diff.values())


def run_cli(module, words, data=None, environ_update=None):
    """Runs confdev-cli with words and --json; returns (exit status, the per-module results, stderr).

    data goes to its standard input; environ_update into its environment (the secrets, which an argument would
    show to every user of the site host). Fails the task, naming the command, when the program gave no valid
    answer: a usage or file error (status 2) or an interface that could not be opened (status 3) say why on
    stderr.
    """
    command = [module.params['cli']] + words + ['--json']
    # The journal names the collection as the face that asked.
    environment = dict(environ_update or {}, CONFDEV_FACE='ansible')
    rc, out, err = module.run_command(command, data=data, environ_update=environment)
    try:
        results = parse_results(out)
    except CliAnswerError as e:
        why = err.strip() or 'it gave %s' % e
        module.fail_json(msg='confdev-cli %s failed with status %d: %s' % (words[0], rc, why), rc=rc, stderr=err,
                         cmd=command)
    return rc, results, err


def failed_modules(results):
    """The per-module results that did not succeed."""
    return [m for m in results if not m['ok']]


def failure_message(results):
    """'1 of 5 modules failed: <uid>: <error>; ...'."""
    failed = failed_modules(results)
    return '%d of %d modules failed: %s' % (
        len(failed), len(results), '; '.join('%s: %s' % (m['uid'], m['error']) for m in failed))


def changed_message(results, what):
    """'3 modules, 2 changed' for what 'changed', '3 modules, 1 files changed' for 'files changed'."""
    return '%d modules, %d %s' % (len(results), sum(1 for m in results if m.get('changed')), what)


def finish(module, result, results, rc, err, what):
    """Ends the task with result: failed, naming each module that failed, when one did or confdev-cli ended
    otherwise than with status 0; else with the count of modules and of those changed ('changed', 'files
    changed')."""
    if failed_modules(results) or rc != 0:
        result.update(msg=failure_message(results), rc=rc, stderr=err)
        module.fail_json(**result)
    result['msg'] = changed_message(results, what)
    module.exit_json(**result)


def ansible_diff(results):
    """Ansible's form of the per-module diffs: one before/after text pair a changed module, a line a field."""
    entries = []
    for m in results:
        diff = m.get('diff') or {}
        if not diff:
            continue
        before, after = [], []
        for block in sorted(diff):
            for field in sorted(diff[block]):
                change = diff[block][field]
                before.append('%s.%s: %s\n' % (block, field, json.dumps(change['before'])))
                after.append('%s.%s: %s\n' % (block, field, json.dumps(change['after'])))
        entries.append(dict(before_header=m['uid'], after_header=m['uid'], before=''.join(before),
                            after=''.join(after)))
    return entries


def site_of(results, key):
    """The site file of the modules that succeeded, each with its blocks under key in its result."""
    return dict(format='confdev-site', version=1,
                modules=dict((m['uid'], m[key]) for m in results if m['ok'] and m.get(key) is not None))


def redacted(value):
    """A profile or site file (or any part of one) with every secret it gives replaced by MASK."""
    if isinstance(value, dict):
        return dict((k, MASK if k in ('password', 'deviceSecret') and v is not None else redacted(v))
                    for k, v in value.items())
    if isinstance(value, list):
        return [redacted(v) for v in value]
    return value


def secrets_environment(params):
    """The environment that hands the secret options to confdev-cli --secrets-from-env; None without them."""
    env = dict((name, params[option]) for option, name in (('mqtt_password', 'CONFDEV_MQTT_PASSWORD'),
                                                          ('device_secret', 'CONFDEV_DEVICE_SECRET'))
               if params.get(option) is not None)
    return env or None
