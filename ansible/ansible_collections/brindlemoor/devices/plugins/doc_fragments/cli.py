# -*- coding: utf-8 -*-
# Copyright (C) 2026 The Brindlemoor developers. All rights reserved.

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):
    # The options every module takes: where the command line is and which
    # adapters its scans go out of.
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
  cli_path:
    description:
      - Path of C(brindlemoor-cli) on the managed host.
      - Looked up on the C(PATH) when not given.
    type: path
notes:
  - The modules run C(brindlemoor-cli) on the managed host (a jump host on the
    devices' network), which must be able to open UDP port 8011.
  - Changes are recorded in the command line's audit log on the managed host
    (C(~/.local/state/brindlemoor/audit.jsonl), or under C($XDG_STATE_HOME)).
requirements:
  - brindlemoor-cli on the managed host
'''
