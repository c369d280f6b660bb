#!/usr/bin/env python3
"""Scans of address ranges behind a router, run by scripts/bench-ranges inside
the namespace scripts/isolate --routed makes: the site's devices answer from
the addresses spread through its network (one brindlemoor-sim in the
namespace site, --addresses-of eth0), and brindlemoor-cli asks every address
of the range at its rate. Adds one configuration to bench/results/ranges.json
and writes bench/results/ranges.md from all of them."""

import argparse
import csv
import datetime
import io
import json
import os
import re
import socket
import subprocess
import sys
import time
from pathlib import Path

from generated_section import replace_with_results
from run_bench import fmt, machine, median, run

PASSES = 2
SILENCE_S = 1.0
RATE = 5000
PASS_LINE = re.compile(
    r"^pass (\d+): ([0-9.]+) s, last range request at ([0-9.]+) s, "
    r"(?:last reply at ([0-9.]+) s|no reply)$", re.M)


def refuse_outside_namespace(network):
    """Runs nothing unless this is the command's namespace of scripts/isolate
    --routed for `network`: the markers are set and no interface but its own
    is present."""
    if os.environ.get("BRINDLEMOOR_ISOLATED") != "1" or \
            os.environ.get("BRINDLEMOOR_ROUTED_NET") != network:
        sys.exit("run_ranges_bench.py: run me through scripts/bench-ranges, which makes the "
                 f"isolated site {network}")
    interfaces = {name for _, name in socket.if_nameindex()}
    if not interfaces <= {"lo", "v0", "v1", "wan"}:
        sys.exit(f"run_ranges_bench.py: not an isolated namespace (interfaces {sorted(interfaces)})")


def hosts_of(network):
    """The addresses a range of `network` asks: its hosts, without the
    block's network and broadcast addresses."""
    prefix = int(network.split("/")[1])
    return (1 << (32 - prefix)) - 2


class SiteSimulator:
    """brindlemoor-sim in the namespace site, one device per address there."""

    def __init__(self, build):
        argv = ["ip", "netns", "exec", "site", str(build / "bin/brindlemoor-sim"),
                "--addresses-of", "eth0", "--quiet"]
        self.process = subprocess.Popen(argv, stderr=subprocess.PIPE, text=True)
        line = self.process.stderr.readline()
        match = re.match(r"listening on \S+ with (\d+) devices", line)
        if not match:
            self.process.kill()
            raise RuntimeError(f"the site's simulator did not start: {line}")
        self.devices = int(match.group(1))

    def stop(self):
        """Its CPU time (ip netns exec becomes the simulator)."""
        self.process.terminate()
        _, _, usage = os.wait4(self.process.pid, 0)
        return usage.ru_utime + usage.ru_stime


def site_udp_counters():
    """The site's UDP counters: datagrams delivered to its sockets, and those
    it dropped for a full receive buffer."""
    snmp = subprocess.run(["ip", "netns", "exec", "site", "cat", "/proc/net/snmp"], check=True,
                          capture_output=True, text=True).stdout
    lines = [line.split() for line in snmp.splitlines() if line.startswith("Udp:")]
    counters = dict(zip(lines[0][1:], map(int, lines[1][1:])))
    return {"received": counters["InDatagrams"], "rcvbuf_drops": counters["RcvbufErrors"]}


def scan(build, network, devices):
    before = site_udp_counters()
    result = run([str(build / "bin/brindlemoor-cli"), "scan", "--format", "csv", "--timing",
                  "--range", network], timeout=600.0)
    after = site_udp_counters()
    if result["code"] != 0:
        raise RuntimeError(f"brindlemoor-cli failed ({result['code']}): {result['err'][-2000:]}")
    records = list(csv.DictReader(io.StringIO(result.pop("out"), newline="")))
    result["rows"] = len(records)
    result["distinct_macs"] = len({record["MAC"] for record in records})
    result["with_range"] = sum(record["RANGE"] == network for record in records)
    result["passes"] = [
        {"took_s": float(took), "last_request_s": float(request),
         "last_reply_s": float(reply) if reply else None}
        for _, took, request, reply in PASS_LINE.findall(result["err"])]
    if len(result["passes"]) != PASSES:
        raise RuntimeError(f"brindlemoor-cli told {len(result['passes'])} passes: {result['err']}")
    requests = hosts_of(network)
    result["scan_s"] = sum(p["took_s"] for p in result["passes"])
    # Each pass: its requests at the rate, then the second of silence.
    result["floor_s"] = PASSES * (requests / RATE + SILENCE_S)
    result["over_floor_pct"] = 100.0 * (result["scan_s"] / result["floor_s"] - 1)
    result["achieved_rate"] = median([requests / p["last_request_s"] for p in result["passes"]])
    result["requests_at_site"] = after["received"] - before["received"]
    result["site_rcvbuf_drops"] = after["rcvbuf_drops"] - before["rcvbuf_drops"]
    result["all_found"] = result["rows"] == result["distinct_macs"] == result["with_range"] == \
        devices
    del result["err"]
    return result


def summarise(runs, devices, requests):
    rows = [r["rows"] for r in runs]
    summary = {
        "rows_min": min(rows),
        "rows_max": max(rows),
        "scan_s": median([r["scan_s"] for r in runs]),
        "floor_s": median([r["floor_s"] for r in runs]),
        "over_floor_pct": median([r["over_floor_pct"] for r in runs]),
        "over_floor_max_pct": max(r["over_floor_pct"] for r in runs),
        "achieved_rate": median([r["achieved_rate"] for r in runs]),
        "cpu_s": median([r["cpu_s"] for r in runs]),
        "max_rss_mb": median([r["max_rss_mb"] for r in runs]),
        "all_found_runs": sum(r["all_found"] for r in runs),
    }
    summary["found_pct"] = 100.0 * summary["rows_min"] / devices
    summary["cpu_us_per_request"] = summary["cpu_s"] / (PASSES * requests) * 1e6
    return summary


def markdown(report):
    m = report["machine"]
    lines = [
        "# Scans of address ranges",
        "",
        f"Run {report['date']} by `scripts/bench-ranges` (medians over the scans of each "
        "configuration; rows found is the smallest count).",
        "",
        f"Machine: {m['cpus']} CPUs, {m['cpu_model']}, Linux {m['kernel']}, "
        f"{m['memory_gib']} GiB memory, Python {m['python']}.",
        "",
        "The devices sit behind a router, where no broadcast of the computer reaches them "
        "(`scripts/isolate --routed N --routed-net NETWORK`: their addresses spread evenly "
        "through the network's hosts, one `brindlemoor-sim --addresses-of eth0` answering for "
        "all of them). `brindlemoor-cli scan --format csv --timing --range NETWORK` broadcasts "
        f"as usual and asks every host address of the range, {RATE} requests a second, in each "
        "of its two passes. Rows found counts the CSV's rows, each naming the range. Scan time "
        "is the sum of the two passes; the floor is what the rate and the protocol's silence "
        f"allow: per pass, the range's addresses at {RATE} a second, then one second. The rate "
        "achieved is the range's addresses over the time of a pass's last request. CPU is user "
        "+ system time of the whole process; per request, over both passes. Requests at the "
        "site are the datagrams its kernel delivered to the simulator, in all the scans of a "
        "configuration. The goal: every device found.",
        "",
        "| range | devices | requests a pass | rows found | found | scan s | floor s "
        "| over floor (worst) | rate achieved /s | CPU s | CPU µs/request | max RSS MB "
        "| all found |",
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for config in report["configs"]:
        s = config["summary"]
        rows = f"{s['rows_min']}" if s["rows_min"] == s["rows_max"] else \
            f"{s['rows_min']}–{s['rows_max']}"
        lines.append(
            f"| {config['network']} | {config['devices']} | {config['requests']} | {rows} "
            f"| {s['found_pct']:.1f} % | {fmt(s['scan_s'], 3)} | {fmt(s['floor_s'], 3)} "
            f"| {fmt(s['over_floor_pct'], 1)} % ({fmt(s['over_floor_max_pct'], 1)} %) "
            f"| {s['achieved_rate']:.0f} | {fmt(s['cpu_s'], 3)} "
            f"| {fmt(s['cpu_us_per_request'])} | {fmt(s['max_rss_mb'], 1)} "
            f"| {s['all_found_runs']} of {len(config['runs'])} |")
    lines += [
        "",
        "## Each scan",
        "",
        "| range | scan | rows found | last request s (pass 1 / 2) | last reply s (pass 1 / 2) "
        "| scan s | over floor | CPU s |",
        "|---|---:|---:|---|---|---:|---:|---:|",
    ]
    for config in report["configs"]:
        for index, r in enumerate(config["runs"], 1):
            requests = " / ".join(fmt(p["last_request_s"], 3) for p in r["passes"])
            replies = " / ".join(fmt(p["last_reply_s"], 3) for p in r["passes"])
            lines.append(
                f"| {config['network']} | {index} | {r['rows']} | {requests} | {replies} "
                f"| {fmt(r['scan_s'], 3)} | {fmt(r['over_floor_pct'], 1)} % "
                f"| {fmt(r['cpu_s'], 3)} |")
    lines += [
        "",
        "## The site",
        "",
        "| range | namespace set up s | requests at the site | receive-buffer drops "
        "| simulator CPU s |",
        "|---|---:|---:|---:|---:|",
    ]
    for config in report["configs"]:
        lines.append(
            f"| {config['network']} | {config['namespace_s']:.1f} "
            f"| {sum(r['requests_at_site'] for r in config['runs'])} "
            f"| {sum(r['site_rcvbuf_drops'] for r in config['runs'])} "
            f"| {config['simulator_cpu_s']:.2f} |")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--network", required=True, help="the site's network, the range asked")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--namespace-requested", type=float, required=True,
                        help="when scripts/bench-ranges asked for the namespace (Unix time)")
    parser.add_argument("--output", type=Path, required=True)
    parser.add_argument("--first", action="store_true",
                        help="the first configuration of the run: earlier figures are dropped")
    args = parser.parse_args()
    refuse_outside_namespace(args.network)
    namespace_seconds = time.time() - args.namespace_requested
    root = Path(__file__).resolve().parent.parent

    simulator = SiteSimulator(args.build)
    print(f"{args.network}: {simulator.devices} devices, set up in {namespace_seconds:.1f} s",
          file=sys.stderr, flush=True)
    runs = []
    try:
        for _ in range(args.repeat):
            result = scan(args.build, args.network, simulator.devices)
            runs.append(result)
            print(f"{args.network} rows {result['rows']:>6} scan {result['scan_s']:.3f} s floor "
                  f"{result['floor_s']:.3f} s over {result['over_floor_pct']:.1f} % rate "
                  f"{result['achieved_rate']:.0f}/s cpu {result['cpu_s']:.3f} s at site "
                  f"{result['requests_at_site']} drops {result['site_rcvbuf_drops']}",
                  file=sys.stderr, flush=True)
    finally:
        simulator_cpu = simulator.stop()

    raw = args.output / "ranges.json"
    report = {"configs": []}
    if raw.exists() and not args.first:
        report = json.loads(raw.read_text())
    report["date"] = datetime.datetime.now().astimezone().strftime("%Y-%m-%d %H:%M %Z")
    report["machine"] = machine()
    requests = hosts_of(args.network)
    report["configs"] = [c for c in report["configs"] if c["network"] != args.network] + [{
        "network": args.network,
        "devices": simulator.devices,
        "requests": requests,
        "namespace_s": namespace_seconds,
        "summary": summarise(runs, simulator.devices, requests),
        "runs": runs,
        "simulator_cpu_s": simulator_cpu,
    }]
    args.output.mkdir(parents=True, exist_ok=True)
    raw.write_text(json.dumps(report, indent=1) + "\n")
    results_markdown = markdown(report)
    (args.output / "ranges.md").write_text(results_markdown)
    replace_with_results(root / "docs" / "performance.md", "ranges-results", results_markdown)
    print(f"results in {args.output}/ranges.md", file=sys.stderr)


if __name__ == "__main__":
    main()
