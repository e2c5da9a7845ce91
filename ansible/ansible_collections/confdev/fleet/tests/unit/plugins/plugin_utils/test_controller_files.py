# SPDX-License-Identifier: Apache-2.0
# plugin_utils/controller_files: the backup files the action plugins write and read on the controller, and the
# site host's temporary folder named as the controller knows it.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import os
import stat

import pytest

from ansible.errors import AnsibleActionFail
from ansible_collections.confdev.fleet.plugins.plugin_utils import controller_files


def test_a_file_that_holds_the_text_stays(tmp_path):
    path = str(tmp_path / '3a0c1b2d4e5f60718293a4b5.json')
    assert controller_files.write_if_changed(path, '{"a": 1}\n', private=True)
    assert stat.S_IMODE(os.stat(path).st_mode) == 0o600
    inode = os.stat(path).st_ino
    assert not controller_files.write_if_changed(path, '{"a": 1}\n', private=True)
    assert os.stat(path).st_ino == inode
    assert controller_files.write_if_changed(path, '{"a": 2}\n', private=False)
    assert open(path).read() == '{"a": 2}\n'
    assert sorted(os.listdir(str(tmp_path))) == ['3a0c1b2d4e5f60718293a4b5.json']


def test_links_are_refused(tmp_path):
    victim = tmp_path / 'victim'
    victim.write_text('mine')
    os.symlink(str(victim), str(tmp_path / 'a.json'))
    with pytest.raises(AnsibleActionFail, match='a.json: is a symbolic link'):
        controller_files.write_if_changed(str(tmp_path / 'a.json'), '{}', private=True)
    assert victim.read_text() == 'mine'
    with pytest.raises(AnsibleActionFail, match='a.json: not a regular file'):
        controller_files.backup_files(str(tmp_path))


def test_the_temporary_folder_is_named_as_the_controller_knows_it():
    result = {'msg': '1 of 1 modules failed', 'stderr': 'confdev-cli: /h/.ansible/tmp/ansible-tmp-1/a.json: x',
              'modules': [{'error': None}]}
    renamed = controller_files.renamed(result, '/h/.ansible/tmp/ansible-tmp-1/', '/ctl/backups/site1')
    assert renamed['stderr'] == 'confdev-cli: /ctl/backups/site1/a.json: x'
    assert renamed['modules'] == [{'error': None}]
