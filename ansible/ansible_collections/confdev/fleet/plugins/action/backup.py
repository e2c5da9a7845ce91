# SPDX-License-Identifier: Apache-2.0
# confdev.fleet.backup on the controller: with fetch, the module gives each module's file as text and the
# files are written here, into dest on the controller (changed when one differed; in check mode none written).

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import os

from ansible.errors import AnsibleActionFail
from ansible.module_utils.parsing.convert_bool import boolean
from ansible.plugins.action import ActionBase
from ansible_collections.confdev.fleet.plugins.module_utils.confdev_cli import changed_message
from ansible_collections.confdev.fleet.plugins.plugin_utils.controller_files import write_if_changed


class ActionModule(ActionBase):

    def run(self, tmp=None, task_vars=None):
        result = super(ActionModule, self).run(tmp, task_vars)
        del tmp
        args = self._task.args
        fetch = boolean(args.get('fetch', False), strict=False)
        private = boolean(args.get('show_secrets', False), strict=False)
        # Fetched with their secrets, the files' texts are in the module's raw answer, which the connection shows
        # from -vvv on (and Ansible's log keeps) unless its run is no_log: it is, for this one answer.
        connection = self._connection._play_context
        hide_answer = fetch and private and not connection.no_log
        if hide_answer:
            connection.no_log = True
        try:
            module = self._execute_module(module_name='confdev.fleet.backup', module_args=dict(args),
                                          task_vars=task_vars)
        finally:
            if hide_answer:
                connection.no_log = False
        if not fetch or module.get('failed') and not module.get('modules'):
            result.update(module)
            return result
        dest = args['dest']
        files = []
        try:
            if not self._task.check_mode and not os.path.isdir(dest):
                os.makedirs(dest, 0o700 if private else 0o755)
            for m in module.get('modules', []):
                # The texts stay here: what is returned never holds them.
                text = m.pop('content', None)
                if not m['ok'] or text is None:
                    continue
                path = os.path.join(dest, m['uid'] + '.json')
                if self._task.check_mode:
                    try:
                        with open(path, 'rb') as f:
                            m['changed'] = f.read() != text.encode('utf-8')
                    except (IOError, OSError):
                        m['changed'] = True
                else:
                    m['changed'] = write_if_changed(path, text, private)
                m['file'] = path
                files.append(path)
        except AnsibleActionFail as e:
            module.update(e.result)
        except OSError as e:
            module.update(failed=True, msg='%s: %s' % (dest, e.strerror))
        module['files'] = files
        module['changed'] = any(m.get('changed') for m in module.get('modules', []))
        if not module.get('failed'):
            module['msg'] = changed_message(module['modules'], 'files changed')
        result.update(module)
        return result
