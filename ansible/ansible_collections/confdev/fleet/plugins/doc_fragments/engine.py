# SPDX-License-Identifier: Apache-2.0
# The options every module of the collection shares: the program, and how patient it is with a slow site.

from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):

    DOCUMENTATION = r'''
options:
  attempts:
    description:
      - Sends of one request to a module, the first included (confdev-cli's default over Ethernet is 8 for a
        write, 24 for a read or a search).
      - More for a segment that loses datagrams; a module that does not answer fails after them all.
    type: int
  timeout:
    description:
      - Time-out of one send over Ethernet, in milliseconds (confdev-cli's default is 350 for a write, 150 for a
        read or a search), for a segment whose modules answer late. A serial line's time-out follows from its rate; the task fails when it is given
        with I(serial).
    type: int
  cli:
    description: The confdev-cli program on the site host.
    type: path
    default: confdev-cli
'''
