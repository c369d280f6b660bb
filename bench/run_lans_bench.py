#!/usr/bin/env python3
"""The scan of several LANs at once, run by scripts/bench-lans inside the
namespace scripts/isolate --lans makes: one simulator per LAN in that LAN's
namespace, then brindlemoor-cli scans every adapter at once, a few times for
each reply pattern. Writes bench/results/lans.md and lans.json."""

import argparse
import collections
import csv
import datetime
import io
import json
import os
import socket
import subprocess
import sys
import time
from pathlib import Path

from generated_section import replace_with_results
from run_bench import PATTERNS, floor_of, fmt, machine, median, passes_of, run

PASSES = 2
GOAL_OVER_FLOOR = 1.05


def refuse_outside_namespace(lans):
    """Runs nothing unless this is the command's namespace of scripts/isolate
    --lans: the markers are set and no interface but its own is present."""
    if os.environ.get("BRINDLEMOOR_ISOLATED") != "1" or \
            os.environ.get("BRINDLEMOOR_LANS") != str(lans):
        sys.exit(f"run_lans_bench.py: run me through scripts/bench-lans, which makes {lans} "
                 "isolated LANs")
    interfaces = {name for _, name in socket.if_nameindex()}
    if not interfaces <= {"lo"} | {lan_name(lan) for lan in range(1, lans + 1)}:
        sys.exit(f"run_lans_bench.py: not an isolated namespace (interfaces {sorted(interfaces)})")


def lan_name(lan):
    return f"lan{lan}"


def first_address(lan):
    """Where scripts/isolate puts LAN `lan`'s first device."""
    return "198.19.1.1" if lan == 3 else f"198.18.{(lan - 1) * 64 + 1}.1"


def lan_of_address(address):
    """The LAN a device answering from `address` sits on."""
    octets = [int(part) for part in address.split(".")]
    if octets[:2] == [198, 19]:
        return 3
    return octets[2] // 64 + 1


class Simulators:
    """One brindlemoor-sim per LAN, in that LAN's namespace, numbering its
    devices after those of the LANs before it."""

    def __init__(self, build, lans, devices, pattern):
        self.processes = []
        try:
            for lan in range(1, lans + 1):
                argv = ["ip", "netns", "exec", lan_name(lan), str(build / "bin/brindlemoor-sim"),
                        "--count", str(devices), "--first-address", first_address(lan),
                        "--first-number", str(1 + (lan - 1) * devices), "--quiet"]
                process = subprocess.Popen(argv + PATTERNS[pattern], stderr=subprocess.PIPE,
                                           text=True)
                self.processes.append(process)
                line = process.stderr.readline()
                if not line.startswith("listening on"):
                    raise RuntimeError(f"the simulator of {lan_name(lan)} did not start: {line}")
        except BaseException:
            self.stop()
            raise

    def stop(self):
        """Their CPU time in all (ip netns exec becomes the simulator)."""
        cpu = 0.0
        for process in self.processes:
            process.terminate()
            _, _, usage = os.wait4(process.pid, 0)
            cpu += usage.ru_utime + usage.ru_stime
        return cpu


def udp_counters():
    """This namespace's UDP counters: datagrams delivered to sockets and those
    dropped for a full receive buffer."""
    lines = [line.split() for line in Path("/proc/net/snmp").read_text().splitlines()
             if line.startswith("Udp:")]
    counters = dict(zip(lines[0][1:], map(int, lines[1][1:])))
    return {"received": counters["InDatagrams"], "rcvbuf_drops": counters["RcvbufErrors"]}


def backlog_drops():
    """Packets every CPU's input queue dropped (a veth hands each packet to
    it); the kernel counts them for all namespaces together."""
    return sum(int(line.split()[1], 16)
               for line in Path("/proc/net/softnet_stat").read_text().splitlines())


def rows_of(output, lans):
    """What the scan listed: its rows, distinct MAC texts, rows per adapter,
    and rows naming an adapter other than the one of the LAN they answered
    from."""
    records = list(csv.DictReader(io.StringIO(output, newline="")))
    adapters = collections.Counter(record["ADAPTER"] for record in records)
    return {
        "rows": len(records),
        "distinct_macs": len({record["MAC"] for record in records}),
        "per_adapter": {lan_name(lan): adapters.get(lan_name(lan), 0)
                        for lan in range(1, lans + 1)},
        "wrong_adapter": sum(record["ADAPTER"] != lan_name(lan_of_address(record["LIVE IP"]))
                             for record in records),
    }


def scan(build, lans, devices):
    before, drops_before = udp_counters(), backlog_drops()
    result = run([str(build / "bin/brindlemoor-cli"), "scan", "--format", "csv", "--timing"])
    after, drops_after = udp_counters(), backlog_drops()
    if result["code"] != 0:
        raise RuntimeError(f"brindlemoor-cli failed ({result['code']}): {result['err'][-2000:]}")
    result.update(rows_of(result.pop("out"), lans))
    result["passes"] = passes_of(result["err"])
    if len(result["passes"]) != PASSES:
        raise RuntimeError(f"brindlemoor-cli told {len(result['passes'])} passes: {result['err']}")
    result["scan_s"] = sum(p["took_s"] for p in result["passes"])
    result["floor_s"] = floor_of(result["passes"])
    result["over_floor_pct"] = 100.0 * (result["scan_s"] / result["floor_s"] - 1)
    result["replies_received"] = after["received"] - before["received"]
    result["rcvbuf_drops"] = after["rcvbuf_drops"] - before["rcvbuf_drops"]
    result["backlog_drops"] = drops_after - drops_before
    result["all_found"] = (
        result["rows"] == result["distinct_macs"] == lans * devices and result["wrong_adapter"] == 0
        and all(n == devices for n in result["per_adapter"].values()))
    result["goal_met"] = result["all_found"] and result["scan_s"] <= GOAL_OVER_FLOOR * result["floor_s"]
    del result["err"]
    return result


def summarise(runs, lans, devices):
    """Medians over the repeats; rows found is the smallest count, so that a
    single lost reply shows, and over floor also the worst run."""
    rows = [r["rows"] for r in runs]
    summary = {
        "rows_min": min(rows),
        "rows_max": max(rows),
        "per_adapter_min": {name: min(r["per_adapter"][name] for r in runs)
                            for name in runs[0]["per_adapter"]},
        "wall_s": median([r["wall_s"] for r in runs]),
        "scan_s": median([r["scan_s"] for r in runs]),
        "floor_s": median([r["floor_s"] for r in runs]),
        "over_floor_pct": median([r["over_floor_pct"] for r in runs]),
        "over_floor_max_pct": max(r["over_floor_pct"] for r in runs),
        "last_reply_s": median([max(p["last_reply_s"] or 0.0 for p in r["passes"]) for r in runs]),
        "cpu_s": median([r["cpu_s"] for r in runs]),
        "max_rss_mb": median([r["max_rss_mb"] for r in runs]),
        "goal_met_runs": sum(r["goal_met"] for r in runs),
    }
    summary["found_pct"] = 100.0 * summary["rows_min"] / (lans * devices)
    summary["cpu_us_per_reply"] = summary["cpu_s"] / (PASSES * lans * devices) * 1e6
    return summary


def markdown(report):
    m = report["machine"]
    lans, devices = report["lans"], report["devices"]
    names = [lan_name(lan) for lan in range(1, lans + 1)]
    lines = [
        "# Scan of several LANs",
        "",
        f"Run {report['date']} by `scripts/bench-lans` ({report['repeats']} scans per reply "
        "pattern; medians, rows found is the smallest count).",
        "",
        f"Machine: {m['cpus']} CPUs, {m['cpu_model']}, Linux {m['kernel']}, "
        f"{m['memory_gib']} GiB memory, Python {m['python']}. "
        f"The {lans} isolated LANs with {devices} device addresses each "
        f"({lans * devices} in all) took {report['namespace_s']:.1f} s to set up.",
        "",
        f"The computer has {lans} adapters, `lan1` to `lan{lans}`, each on a LAN of {devices} "
        "simulated devices (`scripts/isolate --lans`, one `brindlemoor-sim` per LAN in its "
        "namespace, the devices of LAN 3 answering from outside its network). One "
        "`brindlemoor-cli scan --format csv --timing` broadcasts out of every adapter at once. "
        "Rows found counts the CSV's rows; per adapter, those naming each adapter. Scan time "
        "is the sum of the two passes, from the request to the end; the floor is the sum over "
        "the passes of the time of the last reply plus one second of silence. CPU is user + "
        f"system time of the whole process; per reply, over both passes ({PASSES} × "
        f"{lans * devices} replies). The goal: every device listed once, through the adapter "
        f"of its LAN, and a scan within {GOAL_OVER_FLOOR:.2f} × the floor.",
        "",
        "| LANs × devices | replies | rows found | found | per adapter (" + " / ".join(names)
        + ") | wall s | scan s | floor s | over floor (worst) | CPU s | CPU µs/reply "
        "| max RSS MB | goal met |",
        "|---|---|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for config in report["configs"]:
        s = config["summary"]
        rows = f"{s['rows_min']}" if s["rows_min"] == s["rows_max"] else \
            f"{s['rows_min']}–{s['rows_max']}"
        lines.append(
            f"| {lans} × {devices} | {config['pattern']} | {rows} | {s['found_pct']:.1f} % "
            f"| {' / '.join(str(s['per_adapter_min'][n]) for n in names)} | {fmt(s['wall_s'])} "
            f"| {fmt(s['scan_s'], 3)} | {fmt(s['floor_s'], 3)} "
            f"| {fmt(s['over_floor_pct'], 1)} % ({fmt(s['over_floor_max_pct'], 1)} %) "
            f"| {fmt(s['cpu_s'], 3)} | {fmt(s['cpu_us_per_reply'])} | {fmt(s['max_rss_mb'], 1)} "
            f"| {s['goal_met_runs']} of {len(config['runs'])} |")
    lines += [
        "",
        "## Each scan",
        "",
        "Replies received are the datagrams the kernel delivered to the tool's sockets "
        f"(of {PASSES * lans * devices} sent); receive-buffer drops, those it dropped for a "
        "full socket buffer; backlog drops, those the CPUs' input queues dropped (counted for "
        "the whole machine). Wrong adapter counts rows naming an adapter other than their "
        "LAN's.",
        "",
        "| replies | scan | rows found | distinct MACs | wrong adapter | last reply s (pass 1 / 2) "
        "| scan s | floor s | over floor | replies received | receive-buffer drops "
        "| backlog drops | CPU s | max RSS MB |",
        "|---|---:|---:|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for config in report["configs"]:
        for index, r in enumerate(config["runs"], 1):
            last = " / ".join(fmt(p["last_reply_s"], 3) for p in r["passes"])
            lines.append(
                f"| {config['pattern']} | {index} | {r['rows']} | {r['distinct_macs']} "
                f"| {r['wrong_adapter']} | {last} | {fmt(r['scan_s'], 3)} "
                f"| {fmt(r['floor_s'], 3)} | {fmt(r['over_floor_pct'], 1)} % "
                f"| {r['replies_received']} | {r['rcvbuf_drops']} | {r['backlog_drops']} "
                f"| {fmt(r['cpu_s'], 3)} | {fmt(r['max_rss_mb'], 1)} |")
    lines += [
        "",
        "## Simulators",
        "",
        "| replies | simulator CPU µs per reply sent (all LANs) |",
        "|---|---:|",
    ]
    for config in report["configs"]:
        lines.append(f"| {config['pattern']} | {config['simulator_cpu_us_per_reply']:.2f} |")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--lans", type=int, required=True)
    parser.add_argument("--hosts", type=int, required=True, help="devices per LAN")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--namespace-requested", type=float, required=True,
                        help="when scripts/bench-lans asked for the namespace (Unix time)")
    parser.add_argument("--output", type=Path, required=True)
    args = parser.parse_args()
    refuse_outside_namespace(args.lans)
    namespace_seconds = time.time() - args.namespace_requested
    print(f"{args.lans} LANs of {args.hosts} addresses set up in {namespace_seconds:.1f} s",
          file=sys.stderr, flush=True)
    root = Path(__file__).resolve().parent.parent

    report = {
        "date": datetime.datetime.now().astimezone().strftime("%Y-%m-%d %H:%M %Z"),
        "machine": machine(),
        "repeats": args.repeat,
        "lans": args.lans,
        "devices": args.hosts,
        "namespace_s": namespace_seconds,
        "configs": [],
    }
    for pattern in PATTERNS:
        simulators = Simulators(args.build, args.lans, args.hosts, pattern)
        runs = []
        try:
            for _ in range(args.repeat):
                result = scan(args.build, args.lans, args.hosts)
                runs.append(result)
                print(f"{pattern:<6} rows {result['rows']:>6} {result['per_adapter']} "
                      f"scan {result['scan_s']:.3f} s floor {result['floor_s']:.3f} s "
                      f"over {result['over_floor_pct']:.1f} % cpu {result['cpu_s']:.3f} s "
                      f"rss {result['max_rss_mb']:.1f} MB received {result['replies_received']} "
                      f"rcvbuf drops {result['rcvbuf_drops']} backlog drops "
                      f"{result['backlog_drops']}", file=sys.stderr, flush=True)
        finally:
            simulator_cpu = simulators.stop()
        report["configs"].append({
            "pattern": pattern,
            "summary": summarise(runs, args.lans, args.hosts),
            "runs": runs,
            "simulator_cpu_us_per_reply":
                simulator_cpu / (args.repeat * PASSES * args.lans * args.hosts) * 1e6,
        })

    args.output.mkdir(parents=True, exist_ok=True)
    (args.output / "lans.json").write_text(json.dumps(report, indent=1) + "\n")
    results_markdown = markdown(report)
    (args.output / "lans.md").write_text(results_markdown)
    replace_with_results(root / "docs" / "performance.md", "lans-results", results_markdown)
    print(f"results in {args.output}/lans.md", file=sys.stderr)


if __name__ == "__main__":
    main()
