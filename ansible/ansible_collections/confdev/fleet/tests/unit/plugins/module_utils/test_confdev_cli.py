# SPDX-License-Identifier: Apache-2.0
# module_utils/confdev_cli: the command lines it builds, how it reads confdev-cli's answers and the failures
# it reports, against answers as confdev-cli gives them and as it must never trip over.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json

import pytest

from ansible_collections.confdev.fleet.plugins.module_utils import confdev_cli

UID = '3a0c1b2d4e5f60718293a4b5'


class Failed(Exception):
    pass


class FakeModule:
    """What run_cli uses of AnsibleModule: the params, run_command (answering as told) and fail_json."""

    def __init__(self, rc, out, err=''):
        self.params = dict(cli='confdev-cli')
        self.answer = (rc, out, err)
        self.ran = None

    def run_command(self, command, data=None, environ_update=None):
        self.ran = dict(command=command, data=data, environ_update=environ_update)
        return self.answer

    def fail_json(self, **result):
        raise Failed(result)


@pytest.mark.parametrize('params, words', [
    (dict(uids=[UID, UID.upper()]), ['--uid', UID, '--uid', UID.upper()]),
    (dict(all=True, wait=800, attempts=12, timeout=700), ['--all', '--wait', '800', '--attempts', '12',
                                                           '--timeout', '700']),
    (dict(serial='/dev/ttyUSB0', baud=19200, parity='even', stop_bits=2, address=5),
     ['--serial', '/dev/ttyUSB0', '--baud', '19200', '--parity', 'even', '--stop-bits', '2', '--address', '5']),
    (dict(uids=[], all=False, serial=None, baud=None, attempts=None), []),
    (dict(src='/x', attempts=3), ['--attempts', '3']),
])
def test_target_args(params, words):
    assert confdev_cli.target_args(params) == words


@pytest.mark.parametrize('out, why', [
    ('', 'no answer on standard output'),
    ('confdev-cli: x', 'not JSON'),
    ('{"uid": "x"}', 'a JSON dict, not an array'),
    ('[1, 2]', 'module 1 of the answer is a JSON int, not an object'),
    ('[{"ok": false, "error": "x"}]', 'module 1 of the answer has no "uid"'),
    ('[{"uid": "%s", "ok": "yes", "error": null}]' % UID, 'module 1 of the answer has a "ok" of type str'),
    ('[{"uid": "%s", "ok": true, "error": null, "changed": 1}]' % UID,
     'module 1 of the answer has a "changed" of type int'),
    ('[{"uid": "%s", "ok": true, "error": null, "diff": {"eth": {"ip": 5}}}]' % UID,
     'module 1 of the answer has a "diff" that is not block, field, before and after'),
])
def test_answers_of_the_wrong_shape_fail_naming_the_command(out, why):
    module = FakeModule(0, out)
    with pytest.raises(Failed) as failed:
        confdev_cli.run_cli(module, ['apply', '-'])
    result = failed.value.args[0]
    assert result['msg'].startswith('confdev-cli apply failed with status 0: it gave ')
    assert why in result['msg']
    assert result['cmd'] == ['confdev-cli', 'apply', '-', '--json']


def test_an_error_on_stderr_is_the_message():
    module = FakeModule(2, '', 'confdev-cli: sites/a.json: eth.ip: 300.1.1.1 is not an IPv4 address\n')
    with pytest.raises(Failed) as failed:
        confdev_cli.run_cli(module, ['apply', '-'])
    result = failed.value.args[0]
    assert result['msg'] == ('confdev-cli apply failed with status 2: '
                             'confdev-cli: sites/a.json: eth.ip: 300.1.1.1 is not an IPv4 address')
    assert result['rc'] == 2


def test_results_data_and_environment_are_handed_through():
    answer = [dict(uid=UID, ok=True, error=None, changed=True), dict(uid=None, ok=False, error='no answer')]
    module = FakeModule(1, json.dumps(answer), 'warning\n')
    rc, results, err = confdev_cli.run_cli(module, ['apply', '-'], data='{}',
                                           environ_update=dict(CONFDEV_MQTT_PASSWORD='p'))
    assert (rc, results, err) == (1, answer, 'warning\n')
    # The journal is told the collection asked.
    assert module.ran == dict(command=['confdev-cli', 'apply', '-', '--json'], data='{}',
                              environ_update=dict(CONFDEV_MQTT_PASSWORD='p', CONFDEV_FACE='ansible'))
    assert confdev_cli.failure_message(results) == '1 of 2 modules failed: None: no answer'
    assert confdev_cli.changed_message(results, 'changed') == '2 modules, 1 changed'


def test_a_secret_change_differs_in_the_diff():
    results = [dict(uid=UID, ok=True, error=None, diff={
        'mqtt': {'password': {'before': '********', 'after': '(changed)'}},
        'eth': {'ip': {'before': '192.168.1.30', 'after': '192.168.1.50'}}}),
        dict(uid='3a0c1b2d4e5f60718293a4b6', ok=True, error=None, diff={})]
    assert confdev_cli.ansible_diff(results) == [dict(
        before_header=UID, after_header=UID,
        before='eth.ip: "192.168.1.30"\nmqtt.password: "********"\n',
        after='eth.ip: "192.168.1.50"\nmqtt.password: "(changed)"\n')]


def test_sites_and_secrets():
    results = [dict(uid=UID, ok=True, error=None, gathered={'eth': {'ip': '192.168.1.50'}}),
               dict(uid='3a0c1b2d4e5f60718293a4b6', ok=False, error='no answer', gathered=None)]
    assert confdev_cli.site_of(results, 'gathered') == dict(
        format='confdev-site', version=1, modules={UID: {'eth': {'ip': '192.168.1.50'}}})
    site = {'defaults': {'mqtt': {'password': 's3cret', 'deviceSecret': None, 'userName': 'plant'}},
            'modules': {UID: {'mqtt': {'deviceSecret': 'k3y'}}}}
    assert confdev_cli.redacted(site) == {
        'defaults': {'mqtt': {'password': '********', 'deviceSecret': None, 'userName': 'plant'}},
        'modules': {UID: {'mqtt': {'deviceSecret': '********'}}}}
    assert confdev_cli.secrets_environment(dict(mqtt_password='p', device_secret=None)) == dict(
        CONFDEV_MQTT_PASSWORD='p')
    assert confdev_cli.secrets_environment(dict(mqtt_password=None)) is None
