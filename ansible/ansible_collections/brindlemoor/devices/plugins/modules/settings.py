#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright (C) 2026 The Brindlemoor developers. All rights reserved.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
module: settings
short_description: Give one Brindlemoor device a serial number, DHCP mode, static address or MAC
description:
  - Finds the device by the MAC it has now and gives it the values asked for,
    then scans again to check that it shows them.
  - Runs C(brindlemoor-cli apply) on the managed host with a plan of one
    record, so that the device is found, sent only what differs and checked
    exactly as C(apply) does for a plan file. A value left out keeps the
    device's own bytes.
  - A new MAC is sent by C(brindlemoor-cli set --device), since a plan's MAC
    names the device rather than a value; then a dry run of C(apply) under the
    new MAC checks that the device shows every value asked for.
  - The command line judges every value by the rules of the window's cell
    editor and the device by its own; a value either refuses fails the task
    with the command line's words, and nothing is sent for a refused value.
version_added: 1.0.0
author:
  - The Brindlemoor developers (!UNKNOWN)
extends_documentation_fragment:
  - brindlemoor.devices.cli
options:
  mac:
    description:
      - The MAC the device has now, hexadecimal digits in either case.
      - The task fails when no device, or more than one (the same MAC answering
        from several addresses or adapters), shows it; narrow the scan with
        C(adapter), C(range) or C(broadcast) in the second case.
      - A device behind a router, which no broadcast reaches, is found through
        C(range).
    type: str
    required: true
  sn:
    description:
      - The serial number to give the device, 8 bytes in code page 936.
    type: str
  dhcp:
    description:
      - C(1) to take an address by DHCP, C(0) to use the static address.
    type: raw
  static_ip:
    description:
      - The static IPv4 address to give the device.
    type: str
  new_mac:
    description:
      - The MAC text to give the device, six colon-separated hex pairs.
      - Compared with the device's MAC as text, so a change of case is a change.
      - The task fails, sending nothing, when another device already shows it.
    type: str
attributes:
  check_mode:
    support: full
    description: Scans and reports what would change; sends no settings.
  diff_mode:
    support: full
    description: Shows the device's values before and after.
notes:
  - Left-out values are taken from a scan, byte for byte. Changing the MAC
    sends every value through C(set), whose rules then apply to the device's
    own values too (a DHCP mode other than C(0) or C(1) is refused).
'''

EXAMPLES = r'''
- name: Give a device its serial number and a static address
  brindlemoor.devices.settings:
    mac: "02:00:00:00:00:01"
    sn: LINE0001
    dhcp: 0
    static_ip: 10.20.1.101

- name: Put a device on DHCP, leaving its serial number and static address
  brindlemoor.devices.settings:
    mac: "02:00:00:00:00:02"
    dhcp: 1

- name: Replace a device's MAC
  brindlemoor.devices.settings:
    mac: "02:00:00:00:00:03"
    new_mac: "02:1a:2b:00:00:03"
    adapter:
      - eth1

- name: Give a device behind the plant's router its serial number
  brindlemoor.devices.settings:
    mac: "02:00:00:00:00:06"
    sn: CELL0006
    range:
      - 10.77.0.0/24
    broadcast: false
'''

RETURN = r'''
result:
  description:
    - The command line's word for what happened, as C(apply) reports it.
  returned: success
  type: str
  sample: changed and verified
  choices:
    - changed and verified
    - already as asked
    - would change
detail:
  description: What C(apply) adds to the result; why it failed, on failure.
  returned: always
  type: str
  sample: the device refused the settings
mac:
  description: The device's MAC after the task.
  returned: success
  type: str
  sample: "02:00:00:00:00:01"
live_ip:
  description: The address the device answered the scan from.
  returned: when the device was found
  type: str
  sample: 198.18.1.1
adapter:
  description: The managed host's adapter the device was found through.
  returned: when the device was found
  type: str
  sample: eth1 (198.18.0.1/16)
before:
  description: The device's C(sn), C(dhcp) and C(static_ip) as the first scan found them.
  returned: when the device was found
  type: dict
  sample: {"sn": "BM000001", "dhcp": "0", "static_ip": "192.168.1.101"}
asked:
  description: The values asked of it, its own where none was given.
  returned: when every value could be sent
  type: dict
  sample: {"sn": "LINE0001", "dhcp": "0", "static_ip": "10.20.1.101"}
after:
  description: The values the scan after the change found; null in check mode
    and when nothing was sent.
  returned: when the device was found
  type: dict
  sample: {"sn": "LINE0001", "dhcp": "0", "static_ip": "10.20.1.101"}
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.brindlemoor.devices.plugins.module_utils.brindlemoor_cli import (
    ALREADY_AS_ASKED, CHANGED_AND_VERIFIED, CLI_ARGUMENT_SPEC, NOT_FOUND, SETTING_KEYS,
    WOULD_CHANGE, BrindlemoorCli, CliFailure, describe_place, not_found_message,
    plan_failure_message, rows_with_mac)


class TaskFailure(Exception):
    def __init__(self, message, **facts):
        super(TaskFailure, self).__init__(message)
        self.message = message
        self.facts = facts


def planned_record(mac, given, row):
    """The plan record asking for the given values; a value not given is the
    scan's own row text with its exact bytes, which `apply` leaves as it is."""
    record = {'mac': mac}
    for key in SETTING_KEYS:
        if key in given:
            record[key] = given[key]
        else:
            record[key] = row[key]
            if key + '_hex' in row:
                record[key + '_hex'] = row[key + '_hex']
    return record


def reported(line):
    """The facts of a report row worth returning."""
    facts = dict(detail=line['detail'], live_ip=line['live_ip'], adapter=line['adapter'],
                 before=line['before'], asked=line['asked'], after=line['after'])
    return dict((key, value) for key, value in facts.items() if value is not None)


def accepted(line, mac):
    """The row when `apply` found the device and could send it its values."""
    if line['result'] == NOT_FOUND:
        raise TaskFailure(not_found_message(mac), result=NOT_FOUND)
    if line['result'] not in (ALREADY_AS_ASKED, CHANGED_AND_VERIFIED, WOULD_CHANGE):
        raise TaskFailure(line['detail'] or line['result'], result=line['result'], **reported(line))
    return line


def set_arguments(record, given, row, new_mac):
    """`set --device` giving the device `new_mac` and the values of `record`."""
    serial_number = ['--sn', given['sn']] if 'sn' in given else ['--sn-hex', row['sn_hex']]
    return (['set', '--device', record['mac']] + serial_number +
            ['--dhcp', str(record['dhcp']), '--static-ip', record['static_ip'], '--mac', new_mac])


def change_mac(cli, record, given, row, new_mac):
    """Sends every value with the new MAC, then checks under the new MAC that the
    device shows them all, by a dry run of `apply` (nothing more is sent)."""
    cli.run(set_arguments(record, given, row, new_mac) + cli.scan_arguments())
    check = dict(record, mac=new_mac)
    # From here on the device has taken something.
    try:
        line = cli.apply_one(check, dry_run=True)
    except CliFailure as failure:
        raise TaskFailure('set answered success, but ' + plan_failure_message(failure), changed=True)
    if line['result'] == NOT_FOUND:
        raise TaskFailure('set answered success, but ' + not_found_message(new_mac) + ' after it',
                          changed=True)
    if line['result'] != ALREADY_AS_ASKED:
        shown = ', '.join('%s %s' % (key, line['before'][key]) for key in SETTING_KEYS)
        raise TaskFailure('set answered success, but the device with MAC %s reports %s'
                          % (new_mac, shown), changed=True, **reported(line))
    return line


def as_text(values, mac):
    return ''.join('%s: %s\n' % (key, values[key]) for key in SETTING_KEYS) + 'mac: %s\n' % mac


def run(module, cli):
    params = module.params
    mac, new_mac = params['mac'], params['new_mac']
    given = dict((key, params[key]) for key in SETTING_KEYS if params[key] is not None)
    row = None
    devices = []
    if new_mac is not None or len(given) < len(SETTING_KEYS):
        # The values left out are the device's own, as a scan shows them.
        devices, stderr = cli.scan()
        rows = rows_with_mac(devices, mac)
        if not rows:
            raise TaskFailure(not_found_message(mac), result=NOT_FOUND)
        # Several rows: `apply` refuses the record below, naming them.
        row = rows[0]
    record = planned_record(mac, given, row)
    changing_mac = new_mac is not None and new_mac != row['mac']
    if changing_mac:
        taken = rows_with_mac(devices, new_mac)
        if taken:
            raise TaskFailure('MAC %s is already shown by the device at %s; nothing was sent'
                              % (new_mac, ', '.join(describe_place(other) for other in taken)))
    try:
        line = accepted(cli.apply_one(record, dry_run=module.check_mode or changing_mac), mac)
    except CliFailure as failure:
        raise TaskFailure(plan_failure_message(failure))
    mac_now = row['mac'] if row else mac
    result = dict(result=line['result'], mac=mac_now, **reported(line))
    changed = line['result'] in (CHANGED_AND_VERIFIED, WOULD_CHANGE)
    if changing_mac:
        changed = True
        if module.check_mode:
            result['result'] = WOULD_CHANGE
        else:
            checked = change_mac(cli, record, given, row, new_mac)
            result.update(result=CHANGED_AND_VERIFIED, mac=new_mac, after=checked['before'])
    if changed and module._diff:
        result['diff'] = dict(before_header=mac_now, after_header=new_mac or mac_now,
                              before=as_text(line['before'], mac_now),
                              after=as_text(line['asked'], new_mac if changing_mac else mac_now))
    result['changed'] = changed
    return result


def main():
    argument_spec = dict(CLI_ARGUMENT_SPEC)
    argument_spec.update(
        mac=dict(type='str', required=True),
        sn=dict(type='str'),
        dhcp=dict(type='raw'),
        static_ip=dict(type='str'),
        new_mac=dict(type='str'),
    )
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True,
                           required_one_of=[('sn', 'dhcp', 'static_ip', 'new_mac')])
    cli = BrindlemoorCli(module)
    try:
        module.exit_json(**run(module, cli))
    except TaskFailure as failure:
        facts = dict(changed=False)
        facts.update(failure.facts)
        module.fail_json(msg=failure.message, **facts)
    except CliFailure as failure:
        module.fail_json(msg=failure.message, changed=False, rc=failure.rc)


if __name__ == '__main__':
    main()
