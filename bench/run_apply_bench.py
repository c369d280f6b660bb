#!/usr/bin/env python3
"""brindlemoor-cli apply against simulated devices, run by scripts/bench-apply.

`measure` runs inside a namespace of scripts/isolate with one address per
device: it starts brindlemoor-sim, scans into a CSV file, gives every device a
new serial number in that file, and times `apply` (scan, send, scan again,
compare) a few times, checking that every device ends changed and verified.
`summarise` turns the figures of every count into bench/results/apply.md."""

import argparse
import datetime
import json
import sys
from pathlib import Path

from run_bench import FIRST_ADDRESS, Simulator, fmt, machine, median, refuse_outside_namespace, run

GOALS_S = {1000: 5.0, 10000: 15.0}


def plan_with_new_serials(scan_csv, repeat):
    """The scanned CSV with each serial number's first two characters
    replaced, differently on each repeat, so that every device changes."""
    lines = scan_csv.split("\r\n")
    rows = [lines[0]]
    for line in lines[1:]:
        if not line:
            continue
        fields = line.split(",")
        fields[1] = f"A{repeat % 10}" + fields[1][2:]
        rows.append(",".join(fields))
    return "\r\n".join(rows) + "\r\n"


def measure(args):
    refuse_outside_namespace()
    cli = str(args.build / "bin/brindlemoor-cli")
    listing = run([cli, "adapters"])["wall_s"]
    simulator = Simulator(args.build, args.devices, "burst")
    runs = []
    try:
        for repeat in range(args.repeat):
            scan = run([cli, "scan", "--format", "csv"])
            if scan["code"] != 0:
                raise RuntimeError(f"scan failed: {scan['err'][-2000:]}")
            plan = args.work / f"plan-{args.devices}.csv"
            report = args.work / f"report-{args.devices}.json"
            plan.write_text(plan_with_new_serials(scan["out"], repeat), newline="")
            result = run([cli, "apply", str(plan), "--report", str(report)])
            summary = json.loads(report.read_text())["summary"]
            if result["code"] != 0 or summary != {"changed and verified": args.devices}:
                raise RuntimeError(f"apply failed ({result['code']}): {summary} "
                                   f"{result['err'][-2000:]}")
            del result["out"], result["err"]
            runs.append(result)
            print(f"{args.devices:>6} devices: apply {result['wall_s']:.2f} s, cpu "
                  f"{result['cpu_s']:.2f} s, rss {result['max_rss_mb']:.1f} MB",
                  file=sys.stderr, flush=True)
    finally:
        simulator.stop()
    args.output.write_text(json.dumps({"devices": args.devices, "adapter_listing_s": listing,
                                       "runs": runs}, indent=1) + "\n")


def summarise(args):
    counts = [json.loads(path.read_text()) for path in args.inputs]
    host = machine()
    lines = [
        "# brindlemoor-cli apply",
        "",
        f"{datetime.datetime.now().astimezone().strftime('%Y-%m-%d %H:%M %Z')}, "
        f"{host['cpus']} × {host['cpu_model']}, {host['memory_gib']} GiB, Linux "
        f"{host['kernel']}. Every device of the plan gets a new serial number; "
        "each run scans, sends, scans again and finds every device changed and verified "
        "(`scripts/bench-apply`). The two scans wait four seconds in all: one second of "
        "silence ends each of their passes.",
        "",
        "| devices | runs | apply, median | fastest | slowest | goal | CPU | peak memory "
        "| listing the adapters |",
        "|---:|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for count in sorted(counts, key=lambda c: c["devices"]):
        walls = [r["wall_s"] for r in count["runs"]]
        goal = GOALS_S.get(count["devices"])
        lines.append(
            f"| {count['devices']:,} | {len(walls)} | {fmt(median(walls))} s | {fmt(min(walls))} s "
            f"| {fmt(max(walls))} s | {'< ' + fmt(goal, 0) + ' s' if goal else ''} "
            f"| {fmt(median([r['cpu_s'] for r in count['runs']]))} s "
            f"| {fmt(median([r['max_rss_mb'] for r in count['runs']]), 1)} MB "
            f"| {fmt(count['adapter_listing_s'], 3)} s |")
    lines += [
        "",
        "Listing the adapters is the test bed's cost: the namespace holds one address per "
        "device, and a run lists them four times (before and between the passes of each "
        "scan). A computer on a real network has a few addresses and lists them in a "
        "millisecond.",
        "",
    ]
    args.output.write_text("\n".join(lines))
    print("\n".join(lines))


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    one = commands.add_parser("measure")
    one.add_argument("--build", type=Path, required=True)
    one.add_argument("--devices", type=int, required=True)
    one.add_argument("--repeat", type=int, default=3)
    one.add_argument("--work", type=Path, required=True)
    one.add_argument("--output", type=Path, required=True)
    every = commands.add_parser("summarise")
    every.add_argument("--output", type=Path, required=True)
    every.add_argument("inputs", type=Path, nargs="+")
    args = parser.parse_args()
    if args.command == "measure":
        measure(args)
    else:
        summarise(args)


if __name__ == "__main__":
    main()
