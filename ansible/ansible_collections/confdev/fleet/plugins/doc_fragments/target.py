# SPDX-License-Identifier: Apache-2.0
# The options of the modules that reach modules by a target: how the site host reaches them.

from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):

    DOCUMENTATION = r'''
options:
  serial:
    description:
      - The module on this serial port (Modbus RTU) instead of Ethernet modules.
    type: str
  baud:
    description: Serial bit rate (confdev-cli's default is 9600).
    type: int
  parity:
    description: Serial parity.
    type: str
    choices: [none, odd, even]
  stop_bits:
    description: Serial stop bits.
    type: int
    choices: [1, 2]
  address:
    description: Modbus address of the module on the serial line, 1-247.
    type: int
  wait:
    description:
      - Length of the search of the segment, in milliseconds (confdev-cli's default is 1400), for a segment
        whose modules answer late.
    type: int
'''
