#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright (C) 2026 The Brindlemoor developers. All rights reserved.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
module: apply
short_description: Configure a site's Brindlemoor devices from a plan file
description:
  - Runs C(brindlemoor-cli apply) on the managed host with a plan file there,
    in the CSV or JSON form C(brindlemoor-cli scan) writes, and returns its report.
  - The command line checks the whole plan first, finds each device by its MAC,
    sends only what differs and scans again to check that each device took it.
  - The task fails when the plan is refused (nothing is sent), or when any
    device failed or was not found; the report is returned either way.
version_added: 1.0.0
author:
  - The Brindlemoor developers (!UNKNOWN)
extends_documentation_fragment:
  - brindlemoor.devices.cli
options:
  plan:
    description:
      - Path of the plan file on the managed host.
    type: path
    required: true
  parallel:
    description:
      - How many devices await their answer at once (C(--parallel)); the
        command line's default when not given.
    type: int
  report:
    description:
      - Also keep the report as JSON in this file on the managed host (C(--report)).
    type: path
attributes:
  check_mode:
    support: full
    description: Runs C(apply --dry-run), which scans and reports what would change.
  diff_mode:
    support: none
    description: The report's C(before), C(asked) and C(after) show the changes.
'''

EXAMPLES = r'''
- name: Copy the site's plan to its jump host
  ansible.builtin.copy:
    src: "plans/{{ site }}.csv"
    dest: /var/tmp/brindlemoor-plan.csv
    mode: "0600"

- name: Apply it
  brindlemoor.devices.apply:
    plan: /var/tmp/brindlemoor-plan.csv
    report: /var/tmp/brindlemoor-report.json
  register: applied

- name: Apply it to the devices of eth1 and of a cell behind the plant's router
  brindlemoor.devices.apply:
    plan: /var/tmp/brindlemoor-plan.csv
    adapter:
      - eth1
    range:
      - 10.77.0.0/24
'''

RETURN = r'''
report:
  description:
    - The report C(apply --report) writes, C(devices) (one per plan record, with
      C(line), C(mac), C(live_ip), C(adapter), C(result), C(detail), C(before),
      C(asked), C(after)) and C(summary) (how many had each result).
  returned: when the plan was read
  type: dict
  sample:
    devices:
      - line: 2
        mac: "02:00:00:00:00:01"
        live_ip: 198.18.1.1
        adapter: eth1 (198.18.0.1/16)
        result: changed and verified
        detail: ""
        before: {"sn": "BM000001", "dhcp": "0", "static_ip": "192.168.1.101"}
        asked: {"sn": "LINE0001", "dhcp": "0", "static_ip": "10.20.1.101"}
        after: {"sn": "LINE0001", "dhcp": "0", "static_ip": "10.20.1.101"}
    summary: {"changed and verified": 1}
summary:
  description: The command line's count of the results.
  returned: when the plan was read
  type: str
  sample: 1 changed and verified, 1 already as asked
table:
  description: The command line's table of results, one line per plan record.
  returned: when the plan was read
  type: list
  elements: str
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.brindlemoor.devices.plugins.module_utils.brindlemoor_cli import (
    CHANGED_AND_VERIFIED, CLI_ARGUMENT_SPEC, WOULD_CHANGE, BrindlemoorCli, CliFailure)


def main():
    argument_spec = dict(CLI_ARGUMENT_SPEC)
    argument_spec.update(
        plan=dict(type='path', required=True),
        parallel=dict(type='int'),
        report=dict(type='path'),
    )
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    cli = BrindlemoorCli(module)
    params = module.params
    try:
        rc, report, stdout, stderr = cli.apply(params['plan'], dry_run=module.check_mode,
                                               parallel=params['parallel'],
                                               report_path=params['report'])
    except CliFailure as failure:
        module.fail_json(msg=failure.message, rc=failure.rc)
    changing = WOULD_CHANGE if module.check_mode else CHANGED_AND_VERIFIED
    said = stderr.strip().splitlines()
    result = dict(
        changed=any(device['result'] == changing for device in report['devices']),
        report=report,
        summary=said[-1] if said else '',
        table=stdout.splitlines(),
    )
    if rc != 0:
        module.fail_json(msg=stderr.strip(), rc=rc, **result)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
