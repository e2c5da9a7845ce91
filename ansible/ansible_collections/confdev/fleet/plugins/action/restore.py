# SPDX-License-Identifier: Apache-2.0
# confdev.fleet.restore on the controller: a backup folder there is sent to the task's private folder on the
# site host, and confdev-cli's messages name the controller's folder.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

from ansible.errors import AnsibleActionFail
from ansible.plugins.action import ActionBase
from ansible_collections.confdev.fleet.plugins.plugin_utils.controller_files import run_with_folder


class ActionModule(ActionBase):

    def run(self, tmp=None, task_vars=None):
        result = super(ActionModule, self).run(tmp, task_vars)
        del tmp
        try:
            result.update(run_with_folder(self, 'confdev.fleet.restore', dict(self._task.args), task_vars))
        except AnsibleActionFail as e:
            result.update(e.result)
        return result
