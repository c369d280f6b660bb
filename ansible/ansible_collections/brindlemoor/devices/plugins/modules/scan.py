#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright (C) 2026 The Brindlemoor developers. All rights reserved.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
module: scan
short_description: List the Brindlemoor devices a jump host's networks answer from
description:
  - Runs C(brindlemoor-cli scan --format json) on the managed host and returns its rows.
  - Changes nothing on any device; it only sends discovery requests, by
    broadcast and to each address of the ranges asked.
version_added: 1.0.0
author:
  - The Brindlemoor developers (!UNKNOWN)
extends_documentation_fragment:
  - brindlemoor.devices.cli
attributes:
  check_mode:
    support: full
    description: Runs in check mode too, since a scan changes nothing.
  diff_mode:
    support: none
    description: There is nothing to compare.
'''

EXAMPLES = r'''
- name: List the site's devices
  brindlemoor.devices.scan:
  register: site

- name: Scan the plant network only
  brindlemoor.devices.scan:
    adapter:
      - eth1
  register: plant

- name: Scan the plant network and a cell behind its router
  brindlemoor.devices.scan:
    adapter:
      - eth1
    range:
      - 10.77.0.0/24
  register: plant_and_cell

- name: Scan the cell alone, at a gentle rate
  brindlemoor.devices.scan:
    range:
      - 10.77.0.0/24
    broadcast: false
    rate: 500
  register: cell

- name: Stop when two devices share an address, a serial number or a MAC
  ansible.builtin.assert:
    that: site.conflicts | length == 0
    fail_msg: "{{ site.conflict_summary }}"
'''

RETURN = r'''
devices:
  description:
    - The devices found, in the order the command line lists them, each as
      C(brindlemoor-cli scan --format json) writes it.
    - C(seq), C(sn), C(sn_hex), C(dhcp), C(static_ip), C(static_ip_hex),
      C(mac), C(mac_hex), C(live_ip), C(adapter) (C(name) and C(address), or
      null), C(range) (the range of the option C(range) that found the device,
      null for one that answered a broadcast) and C(conflicts) (the values other
      rows share).
  returned: always
  type: list
  elements: dict
  sample:
    - seq: "1"
      sn: BM000001
      sn_hex: 424d303030303031
      dhcp: "0"
      static_ip: 192.168.1.101
      static_ip_hex: 3139322e3136382e312e313031
      mac: "02:00:00:00:00:01"
      mac_hex: 30323a30303a30303a30303a30303a3031
      live_ip: 198.18.1.1
      adapter:
        name: eth1
        address: 198.18.0.1/16
      range: null
      conflicts: {}
    - seq: "2"
      sn: BM000002
      sn_hex: 424d303030303032
      dhcp: "1"
      static_ip: 192.168.1.102
      static_ip_hex: 3139322e3136382e312e313032
      mac: "02:00:00:00:00:02"
      mac_hex: 30323a30303a30303a30303a30303a3032
      live_ip: 10.77.0.85
      adapter:
        name: eth0
        address: 192.0.2.10/24
      range: 10.77.0.0/24
      conflicts: {}
conflicts:
  description:
    - The rows of C(devices) that share a static address, a live address, a
      serial number or a MAC with another row (their C(conflicts) is not empty).
  returned: always
  type: list
  elements: dict
conflict_summary:
  description:
    - The command line's count of the conflicts, empty when there is none.
  returned: always
  type: str
  sample: 4 conflicts (SN 1, STATIC IP 1, MAC 2)
found:
  description: The command line's count line.
  returned: always
  type: str
  sample: 5 device found！
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.brindlemoor.devices.plugins.module_utils.brindlemoor_cli import (
    BrindlemoorCli, CliFailure, CLI_ARGUMENT_SPEC)


def main():
    module = AnsibleModule(argument_spec=dict(CLI_ARGUMENT_SPEC), supports_check_mode=True)
    cli = BrindlemoorCli(module)
    try:
        devices, stderr = cli.scan()
    except CliFailure as failure:
        module.fail_json(msg=failure.message, rc=failure.rc)
    conflicts = [row for row in devices if row['conflicts']]
    # stderr ends with the count line, and then the conflicts' when there are any.
    said = stderr.strip().splitlines() or ['']
    conflict_summary = said.pop() if conflicts and len(said) > 1 else ''
    module.exit_json(
        changed=False,
        devices=devices,
        conflicts=conflicts,
        found=said[-1],
        conflict_summary=conflict_summary,
    )


if __name__ == '__main__':
    main()
