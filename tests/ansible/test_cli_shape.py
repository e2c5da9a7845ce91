# SPDX-License-Identifier: Apache-2.0
# The collection's modules run against a confdev-cli that prints JSON of the wrong shape: each ends the task
# with a message that names the command and what is wrong, never with a Python traceback; a CLI of the right
# shape still passes. Each module runs as Ansible runs it, as a program given its arguments in a file.
import json
import os
import stat
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
COLLECTIONS = os.path.join(HERE, '..', '..', 'ansible')
MODULES = os.path.join(COLLECTIONS, 'ansible_collections', 'confdev', 'fleet', 'plugins', 'modules')

GOOD = [{'uid': '3a0c1b2d4e5f60718293a4b5', 'ok': True, 'error': None, 'changed': False,
         'diff': {'eth': {'ip': {'before': '192.168.1.30', 'after': '192.168.1.31'}}}}]

WRONG = [
    ('a list of numbers', [1, 2], 'module 1 of the answer is a JSON int, not an object'),
    ('a failure without uid', [{'ok': False, 'error': 'x'}], 'module 1 of the answer has no "uid"'),
    ('not a list', {'uid': 'x', 'ok': True}, 'a JSON dict, not an array of modules'),
    ('a text', 'modules', 'a JSON str, not an array of modules'),
    ('ok not a truth value', [{'uid': 'x', 'ok': 'yes'}], 'module 1 of the answer has a "ok" of type str'),
    ('an error that is a number', [{'uid': 'x', 'ok': False, 'error': 7}],
     'module 1 of the answer has a "error" of type int'),
    ('a diff that is a list', [{'uid': 'x', 'ok': True, 'error': None, 'changed': True, 'diff': [1]}],
     'module 1 of the answer has a "diff" of type list'),
    ('a diff without after', [{'uid': 'x', 'ok': True, 'error': None, 'diff': {'eth': {'ip': {'before': 1}}}}],
     'module 1 of the answer has a "diff" that is not block, field, before and after'),
    ('a file content that is a number', [{'uid': GOOD[0]['uid'], 'ok': True, 'error': None, 'content': 7}],
     'module 1 of the answer has a "content" of type int'),
    ('a file content without uid', [{'uid': None, 'ok': True, 'error': None, 'content': '{}'}],
     'module 1 of the answer has a file\'s content but a "uid" that is no module id'),
    ('a file content for a path', [{'uid': '../../etc/cron.d/x', 'ok': True, 'error': None, 'content': '{}'}],
     'module 1 of the answer has a file\'s content but a "uid" that is no module id'),
]


def fake_cli(tmp_path, answer, status=0):
    """A confdev-cli that prints answer as JSON and exits with status."""
    path = tmp_path / 'confdev-cli'
    path.write_text('#!/bin/sh\ncat <<\'END\'\n%s\nEND\nexit %d\n' % (json.dumps(answer), status))
    path.chmod(path.stat().st_mode | stat.S_IXUSR)
    return str(path)


def run_module(tmp_path, name, arguments):
    """Runs the collection's module name with arguments; its JSON result and what it wrote on stderr."""
    args = tmp_path / 'args.json'
    args.write_text(json.dumps({'ANSIBLE_MODULE_ARGS': arguments}))
    env = dict(os.environ, PYTHONPATH=COLLECTIONS, HOME=str(tmp_path), ANSIBLE_LOCAL_TEMP=str(tmp_path))
    done = subprocess.run([sys.executable, os.path.join(MODULES, name + '.py'), str(args)], env=env,
                          capture_output=True, text=True, timeout=60)
    assert 'Traceback' not in done.stdout + done.stderr, done.stdout + done.stderr
    return json.loads(done.stdout), done.stderr


def arguments_of(name, cli, tmp_path):
    if name == 'apply':
        site = tmp_path / 'site.json'
        site.write_text('{}')
        return {'cli': cli, 'all': True, 'src': str(site)}
    if name == 'backup':
        return {'cli': cli, 'all': True, 'dest': str(tmp_path / 'backup'), 'fetch': True}
    if name == 'restore':
        return {'cli': cli, 'src': str(tmp_path)}
    return {'cli': cli, 'all': True}


@pytest.mark.parametrize('name', ['facts', 'apply', 'backup', 'restore'])
@pytest.mark.parametrize('what,answer,reason', WRONG, ids=[w[0] for w in WRONG])
def test_wrong_shape_fails_cleanly(tmp_path, name, what, answer, reason):
    result, _ = run_module(tmp_path, name, arguments_of(name, fake_cli(tmp_path, answer), tmp_path))
    assert result.get('failed') is True
    assert result['msg'] == 'confdev-cli %s failed with status 0: it gave %s' % (name, reason)


@pytest.mark.parametrize('name', ['facts', 'apply', 'backup', 'restore'])
def test_right_shape_passes(tmp_path, name):
    result, _ = run_module(tmp_path, name, arguments_of(name, fake_cli(tmp_path, GOOD), tmp_path))
    assert not result.get('failed'), result
    assert result['modules'] == GOOD
