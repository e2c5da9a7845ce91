# SPDX-License-Identifier: Apache-2.0
# confdev.fleet.apply on the controller: a src there is read here and travels with the module as its
# content (never a file on the site host), or for state parsed a backup folder there is sent to the task's
# private folder on the site host; either way confdev-cli's messages name the controller's path.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json

from ansible.errors import AnsibleActionFail
from ansible.module_utils.parsing.convert_bool import boolean
from ansible.plugins.action import ActionBase
from ansible_collections.confdev.fleet.plugins.plugin_utils.controller_files import read_text, run_with_folder


class ActionModule(ActionBase):

    def run(self, tmp=None, task_vars=None):
        result = super(ActionModule, self).run(tmp, task_vars)
        del tmp
        args = dict(self._task.args)
        try:
            if args.get('src') is not None and args.get('content') is not None:
                raise AnsibleActionFail('parameters are mutually exclusive: src|content')
            if args.get('state') == 'parsed':
                result.update(run_with_folder(self, 'confdev.fleet.apply', args, task_vars))
                return result
            if args.get('src') is not None and not boolean(args.get('remote_src', False), strict=False):
                # Its text travels as content; src stays as its name in the messages.
                args['content'], args['src'] = read_text(self, args['src'])
            elif args.get('content') is not None and not isinstance(args['content'], str):
                # One text: the module's no_log then hides it whole, not each of its values everywhere.
                args['content'] = json.dumps(args['content'])
            result.update(self._execute_module(module_name='confdev.fleet.apply', module_args=args,
                                               task_vars=task_vars))
        except AnsibleActionFail as e:
            result.update(e.result)
        return result
