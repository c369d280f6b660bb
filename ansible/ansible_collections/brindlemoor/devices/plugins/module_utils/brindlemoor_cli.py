# -*- coding: utf-8 -*-
# Copyright (C) 2026 The Brindlemoor developers. All rights reserved.
"""Runs brindlemoor-cli on the managed host for the modules of this collection.

The command line owns every rule: which values a device takes, how a plan's
MAC finds its device, what counts as verified. The modules only say what to
run and hand back what it answers.
"""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os

# Options every module of the collection takes (documented in the
# brindlemoor.devices.cli fragment). The command line judges them.
CLI_ARGUMENT_SPEC = dict(
    adapter=dict(type='list', elements='str', default=[]),
    range=dict(type='list', elements='str', default=[]),
    broadcast=dict(type='bool', default=True),
    rate=dict(type='int'),
    force=dict(type='bool', default=False),
    cli_path=dict(type='path'),
)

# CLI11's last line after a usage error, which a task cannot follow.
HELP_POINTER = 'Run with --help for more information.'

# Words of a row of `apply`'s report.
ALREADY_AS_ASKED = 'already as asked'
CHANGED_AND_VERIFIED = 'changed and verified'
WOULD_CHANGE = 'would change'
NOT_FOUND = 'not found'

# The values a plan sets, by their JSON keys.
SETTING_KEYS = ('sn', 'dhcp', 'static_ip')


class CliFailure(Exception):
    """brindlemoor-cli ended with a failure; `message` is what it said on stderr."""

    def __init__(self, message, rc, stdout='', stderr=''):
        super(CliFailure, self).__init__(message)
        self.message = message
        self.rc = rc
        self.stdout = stdout
        self.stderr = stderr


def not_found_message(mac):
    # As `set --device` says it.
    return 'no device with MAC %s answered the scan' % mac


class BrindlemoorCli:
    """brindlemoor-cli, as the module's shared options ask."""

    def __init__(self, module):
        self.module = module
        self.path = module.params['cli_path'] or module.get_bin_path('brindlemoor-cli', required=True)

    def scan_arguments(self):
        """Where the module's options send a scan (`adapter`, `range`,
        `broadcast`, `rate`, `force`), as the command line's options."""
        params = self.module.params
        arguments = []
        for adapter in params['adapter']:
            arguments += ['--adapter', adapter]
        for address_range in params['range']:
            arguments += ['--range', address_range]
        if not params['broadcast']:
            arguments.append('--no-broadcast')
        if params['rate'] is not None:
            arguments += ['--rate', str(params['rate'])]
        if params['force']:
            arguments.append('--force')
        return arguments

    def run(self, arguments, expected=(0,)):
        """(rc, stdout, stderr); CliFailure for any other exit code than `expected`."""
        rc, stdout, stderr = self.module.run_command([self.path] + arguments)
        if rc not in expected:
            said = '\n'.join(line for line in stderr.strip().splitlines() if line != HELP_POINTER)
            message = said or stdout.strip() or '%s ended with exit code %d' % (self.path, rc)
            raise CliFailure(message, rc, stdout, stderr)
        return rc, stdout, stderr

    def scan(self):
        """The devices `scan --format json` lists, and what it said on stderr."""
        rc, stdout, stderr = self.run(['scan', '--format', 'json'] + self.scan_arguments())
        return json.loads(stdout), stderr

    def apply(self, plan, dry_run=False, parallel=None, report_path=None):
        """Runs `apply` on `plan` (a list of plan records, or the path of a plan
        file) and returns (rc, report, stdout, stderr). A refused plan (exit 2)
        or an interrupted run raises CliFailure; exit 1 (a device failed or was
        not found) is for the caller to judge from the report."""
        if isinstance(plan, list):
            plan_path = os.path.join(self.module.tmpdir, 'plan.json')
            with open(plan_path, 'w') as plan_file:
                json.dump(plan, plan_file)
        else:
            plan_path = plan
        report = report_path or os.path.join(self.module.tmpdir, 'report.json')
        arguments = ['apply', plan_path, '--report', report] + self.scan_arguments()
        if dry_run:
            arguments.append('--dry-run')
        if parallel is not None:
            arguments += ['--parallel', str(parallel)]
        earlier = _identity(report)
        rc, stdout, stderr = self.run(arguments, expected=(0, 1))
        if _identity(report) in (None, earlier):
            # Exit 1 without a new report: it could not be written (stderr says why).
            raise CliFailure(stderr.strip(), rc, stdout, stderr)
        with open(report) as report_file:
            return rc, json.load(report_file), stdout, stderr

    def apply_one(self, record, dry_run=False):
        """The report row of a one-record plan: `apply` finds the device by its
        MAC, sends what differs and checks it by scanning again."""
        rc, report, stdout, stderr = self.apply([record], dry_run=dry_run)
        return report['devices'][0]


def _identity(path):
    """Tells one version of a file from another: the report is written whole,
    as a new file, or not at all."""
    try:
        status = os.stat(path)
    except OSError:
        return None
    return (status.st_ino, status.st_mtime_ns, status.st_size)


def rows_with_mac(devices, mac):
    """The rows of a scan showing `mac`, hex digits in either case, as `apply`
    and `set --device` match a MAC."""
    wanted = mac.lower()
    return [row for row in devices if row['mac'].lower() == wanted]


def describe_place(row):
    """Where a scan saw a device: "198.18.1.5 through lan1 (198.18.0.1/18)"."""
    adapter = row.get('adapter')
    if not adapter:
        return row['live_ip']
    return '%s through %s (%s)' % (row['live_ip'], adapter['name'], adapter['address'])


def plan_failure_message(failure, plan_path_prefix='plan.json:'):
    """What `apply` said of a refused plan, without the temporary file's name."""
    lines = []
    for line in failure.message.splitlines():
        at = line.find(plan_path_prefix)
        if at >= 0:
            # "/tmp/.../plan.json:1: MAC ... answered from 2 devices: ..."
            line = line[at + len(plan_path_prefix):].split(': ', 1)[-1]
        lines.append(line)
    return '; '.join(lines)
