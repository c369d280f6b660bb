# -*- coding: utf-8 -*-
# Copyright (C) 2026 The Brindlemoor developers. All rights reserved.

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):
    # The options every module takes: where the command line is, which
    # adapters its scans go out of and which address ranges they ask.
    DOCUMENTATION = r'''
options:
  adapter:
    description:
      - Adapters of the managed host to scan out of, by name or address, as
        C(brindlemoor-cli adapters) lists them (the C(--adapter) option).
      - Empty for every adapter that can broadcast.
      - The command line refuses an adapter that cannot carry a scan, such as
        the loopback, with its reason.
    type: list
    elements: str
    default: []
  range:
    description:
      - Address ranges to ask one address at a time besides the broadcast,
        for devices behind a router, which no broadcast reaches (the
        C(--range) option).
      - Each is an address, C(FIRST-LAST) or C(ADDRESS/PREFIX) in dotted
        decimal, like C(10.77.0.5), C(10.80.1.5-10.80.1.40) or C(10.77.0.0/24)
        (a prefix means its hosts).
      - The requests go out of the adapter the managed host's routes choose,
        whatever C(adapter) says; a device found this way names its range in
        its row's C(range) key.
      - The command line refuses a range it cannot ask, such as one holding a
        broadcast address or, without C(force), one of more than a /16, with
        its reason; nothing is sent then.
    type: list
    elements: str
    default: []
  broadcast:
    description:
      - C(false) asks the ranges alone, with no broadcast (the
        C(--no-broadcast) option); the command line takes it only with a
        C(range).
    type: bool
    default: true
  rate:
    description:
      - Requests a second to the ranges' addresses (the C(--rate) option);
        the command line's default when not given.
    type: int
  force:
    description:
      - Ask ranges of more than a /16 too, which the command line refuses
        otherwise (the C(--force) option).
    type: bool
    default: false
  cli_path:
    description:
      - Path of C(brindlemoor-cli) on the managed host.
      - Looked up on the C(PATH) when not given.
    type: path
notes:
  - The modules run C(brindlemoor-cli) on the managed host (a jump host on the
    devices' network, or with a route to it for C(range)), which must be able
    to open UDP port 8011.
  - Changes are recorded in the command line's audit log on the managed host
    (C(~/.local/state/brindlemoor/audit.jsonl), or under C($XDG_STATE_HOME)).
requirements:
  - brindlemoor-cli on the managed host
'''
