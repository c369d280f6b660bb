#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright (C) 2026 The Brindlemoor developers. All rights reserved.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
module: reboot
short_description: Restart one Brindlemoor device, named by its MAC
description:
  - Finds the device by a scan and runs C(brindlemoor-cli reboot) on the managed
    host, to the address and through the adapter it answered from, with its MAC,
    so that only that device's answer counts.
  - A device found through a C(range) is sent the reboot the way the managed
    host's routes choose, as it was asked, with no C(--adapter).
  - Changed only when the device answered the reboot; the task fails, with the
    command line's words, when it did not.
  - The device is silent for a while after it restarts; scan again later.
version_added: 1.0.0
author:
  - The Brindlemoor developers (!UNKNOWN)
extends_documentation_fragment:
  - brindlemoor.devices.cli
options:
  mac:
    description:
      - The device's MAC, hexadecimal digits in either case.
      - The task fails when no device, or more than one, shows it; narrow the
        scan with C(adapter), C(range) or C(broadcast) in the second case.
    type: str
    required: true
attributes:
  check_mode:
    support: full
    description: Finds the device and reports that it would restart; sends no reboot.
  diff_mode:
    support: none
    description: A restart changes no value.
'''

EXAMPLES = r'''
- name: Restart a device
  brindlemoor.devices.reboot:
    mac: "02:00:00:00:00:01"

- name: Restart a device behind the plant's router
  brindlemoor.devices.reboot:
    mac: "02:00:00:00:00:07"
    range:
      - 10.77.0.0/24
    broadcast: false
'''

RETURN = r'''
message:
  description: What the command line said of the reboot.
  returned: success, outside check mode
  type: str
  sample: Success，please scan again in a short while!
live_ip:
  description: The address the device answered the scan from, where the reboot went.
  returned: when the device was found
  type: str
  sample: 198.18.1.1
adapter:
  description:
    - The managed host's adapter the device was found through, and the reboot
      went out of (the one the routes chose, for a device found through a range).
  returned: when the device was found through one
  type: dict
  sample: {"name": "eth1", "address": "198.18.0.1/16"}
range:
  description: The range of the option C(range) the device was found through.
  returned: when the device was found through one
  type: str
  sample: 10.77.0.0/24
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.brindlemoor.devices.plugins.module_utils.brindlemoor_cli import (
    BrindlemoorCli, CliFailure, CLI_ARGUMENT_SPEC, describe_place, not_found_message,
    rows_with_mac)


def main():
    argument_spec = dict(CLI_ARGUMENT_SPEC)
    argument_spec.update(mac=dict(type='str', required=True))
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    cli = BrindlemoorCli(module)
    mac = module.params['mac']
    try:
        devices, stderr = cli.scan()
    except CliFailure as failure:
        module.fail_json(msg=failure.message, rc=failure.rc)
    rows = rows_with_mac(devices, mac)
    if not rows:
        module.fail_json(msg=not_found_message(mac))
    if len(rows) > 1:
        module.fail_json(msg='MAC %s answered from %d devices: %s; choose one with adapter'
                         % (mac, len(rows), ', '.join(describe_place(row) for row in rows)))
    row = rows[0]
    found = dict(live_ip=row['live_ip'])
    arguments = ['reboot', '--target', row['live_ip'], '--mac', row['mac']]
    if row['adapter']:
        found['adapter'] = row['adapter']
    if row['range']:
        # Asked by unicast, the device answered the way the routes lead; its
        # row's adapter is only where they led, not its network, so the reboot
        # goes the routes' way too, as the window and `set --device` send it.
        found['range'] = row['range']
    elif row['adapter']:
        arguments += ['--adapter', row['adapter']['name']]
    if module.check_mode:
        module.exit_json(changed=True, **found)
    try:
        rc, stdout, stderr = cli.run(arguments)
    except CliFailure as failure:
        module.fail_json(msg=failure.message, rc=failure.rc, changed=False, **found)
    module.exit_json(changed=True, message=stdout.strip(), **found)


if __name__ == '__main__':
    main()
