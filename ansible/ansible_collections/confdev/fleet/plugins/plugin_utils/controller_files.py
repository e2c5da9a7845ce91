# SPDX-License-Identifier: Apache-2.0
# What the collection's action plugins do on the controller: read a file the task names there, send a backup
# folder to the site host, and write a backup's files, so that the modules themselves only run confdev-cli.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import os
import stat
import tempfile

from ansible.errors import AnsibleActionFail
from ansible.module_utils.common.text.converters import to_bytes, to_text
from ansible.module_utils.parsing.convert_bool import boolean
from ansible.utils.unsafe_proxy import wrap_var


def read_text(action, src):
    """(text, path) of the controller's file src, found as the copy module finds it (the role's or the
    playbook's files folder, then as given)."""
    path = action._find_needle('files', src)
    try:
        with open(to_bytes(path, errors='surrogate_or_strict'), 'rb') as f:
            data = f.read()
    except (IOError, OSError) as e:
        raise AnsibleActionFail('%s: %s' % (path, e.strerror))
    try:
        return to_text(data, errors='strict'), path
    except UnicodeError:
        raise AnsibleActionFail('%s: not UTF-8 text' % path)


def backup_files(folder):
    """The <uid>.json files of the controller's folder, sorted; a link or anything but a regular file among
    them is refused, as confdev-cli refuses one."""
    try:
        names = sorted(n for n in os.listdir(folder) if n.endswith('.json'))
    except OSError as e:
        raise AnsibleActionFail('%s: %s' % (folder, e.strerror))
    for name in names:
        mode = os.lstat(os.path.join(folder, name)).st_mode
        if not stat.S_ISREG(mode):
            raise AnsibleActionFail('%s: not a regular file' % os.path.join(folder, name))
    return names


def send_folder(action, src):
    """Puts the <uid>.json files of the controller's folder src into the task's private temporary folder on the
    site host, as the copy module sends a file; (that folder, the controller's). The caller removes it, and
    names the controller's folder in the result (renamed)."""
    local = action._find_needle('files', src)
    if not os.path.isdir(local):
        raise AnsibleActionFail('%s: not a folder' % local)
    names = backup_files(local)
    remote = action._connection._shell.tmpdir or action._make_tmp_path()
    sent = [action._transfer_file(os.path.join(local, name), action._connection._shell.join_path(remote, name))
            for name in names]
    action._fixup_perms2([remote] + sent, execute=False)
    return remote, local


def run_with_folder(action, module_name, args, task_vars):
    """The result of module_name run with args, whose src (unless remote_src) is a folder on the controller,
    sent first (send_folder) and removed after; its messages name the controller's folder."""
    if args.get('src') is None or boolean(args.get('remote_src', False), strict=False):
        return action._execute_module(module_name=module_name, module_args=args, task_vars=task_vars)
    sent, local = send_folder(action, args['src'])
    try:
        args = dict(args, src=sent, remote_src=True)
        return renamed(action._execute_module(module_name=module_name, module_args=args, task_vars=task_vars),
                       sent, local)
    finally:
        action._remove_tmp_path(sent)


def renamed(result, seen, known):
    """A module's result with the folder seen named known in every text: the site host's temporary folder a
    backup was sent to, as the controller knows it. Like every module's result, it is no template."""
    seen, known = seen.rstrip('/'), known.rstrip('/')

    def rename(value):
        if isinstance(value, dict):
            return dict((k, rename(v)) for k, v in value.items())
        if isinstance(value, list):
            return [rename(v) for v in value]
        if isinstance(value, str):
            return value.replace(seen, known)
        return value
    return wrap_var(rename(result))


def write_if_changed(path, text, private):
    """Writes text to the controller's path unless it holds that already; True when it did (or, with text None,
    would). The file is written beside the target and renamed over it; a link at the target is refused."""
    data = to_bytes(text, errors='surrogate_or_strict')
    if os.path.islink(path):
        raise AnsibleActionFail('%s: is a symbolic link; name the file itself' % path)
    try:
        with open(path, 'rb') as f:
            if f.read() == data:
                return False
    except (IOError, OSError):
        pass
    folder = os.path.dirname(path) or '.'
    descriptor, temporary = tempfile.mkstemp(dir=folder, prefix='.' + os.path.basename(path) + '.')
    try:
        # mkstemp makes it 0600: a file that holds a secret stays private from its first byte; another gets the
        # mode a new file gets.
        if not private:
            umask = os.umask(0o077)
            os.umask(umask)
            os.fchmod(descriptor, 0o666 & ~umask)
        with os.fdopen(descriptor, 'wb') as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.rename(temporary, path)
    except (IOError, OSError) as e:
        if os.path.exists(temporary):
            os.unlink(temporary)
        raise AnsibleActionFail('%s: %s' % (path, e.strerror))
    return True
