#!/usr/bin/env python3
"""The scan a user would write with Python's standard socket module: bind port
8011, broadcast a discovery request, read replies until one second passes
without any, twice, and keep one row per MAC text.

Prints one tab-separated line per row on stdout and, like
`brindlemoor-cli scan --timing`, one line per pass on stderr."""

import os
import socket
import struct
import sys
import time

MAGIC = 0x34123321
DISCOVER = 0x11
DISCOVER_REPLY = 0x12


def text(field):
    return field.split(b"\0", 1)[0].decode("gbk", "replace")


def discovery_pass(rows, number):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        sock.bind(("", 8011))
        sock.settimeout(1.0)
        sent = time.monotonic()
        sock.sendto(struct.pack("<II", MAGIC, DISCOVER), ("255.255.255.255", 8010))
        last = None
        while True:
            try:
                data, (address, _) = sock.recvfrom(512)
            except socket.timeout:
                break
            last = time.monotonic()
            if len(data) < 8 or struct.unpack_from("<II", data) != (MAGIC, DISCOVER_REPLY):
                continue
            record = data[8:60].ljust(52, b"\0")
            mac = text(record[32:52])
            if mac not in rows:
                (dhcp,) = struct.unpack_from("<I", record)
                rows[mac] = (text(record[20:32]), str(dhcp), text(record[4:20]), mac, address)
        ended = time.monotonic()
    if last is None:
        print(f"pass {number}: {ended - sent:.6f} s, no reply", file=sys.stderr)
    else:
        print(f"pass {number}: {ended - sent:.6f} s, last reply at {last - sent:.6f} s",
              file=sys.stderr)


def main():
    if os.environ.get("BRINDLEMOOR_ISOLATED") != "1":
        sys.exit("scan.py: run me through scripts/isolate")
    rows = {}
    for number in (1, 2):
        discovery_pass(rows, number)
    for seq, row in enumerate(rows.values(), 1):
        print("\t".join((str(seq),) + row))
    print(f"{len(rows)} device found", file=sys.stderr)


if __name__ == "__main__":
    main()
