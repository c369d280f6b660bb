#!/usr/bin/env python3
"""The scan comparison, run by scripts/bench inside the isolated namespace it
makes: for each device count and reply pattern it starts brindlemoor-sim and
scans with the command-line tool, the plain exchange, a Python script and the
window, in turn and on the same network, then runs the micro-benchmarks and
writes the results to bench/results/."""

import argparse
import datetime
import json
import os
import platform
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

from generated_section import replace_generated_section

FIRST_ADDRESS = "198.18.1.1"
PATTERNS = {"burst": [], "spread": ["--jitter-ms", "500"]}
TOOLS = ["cli", "baseline", "python", "window"]
TOOL_NAMES = {
    "cli": "brindlemoor-cli",
    "baseline": "plain exchange",
    "python": "Python script",
    "window": "window",
}
PASS_LINE = re.compile(r"^pass (\d+): ([0-9.]+) s, (?:last reply at ([0-9.]+) s|no reply)$", re.M)
SILENCE_S = 1.0


def refuse_outside_namespace():
    """Runs nothing unless this is a namespace made by scripts/isolate: the
    marker is set and no interface but its own is present."""
    if os.environ.get("BRINDLEMOOR_ISOLATED") != "1":
        sys.exit("run_bench.py: run me through scripts/bench, which makes an isolated namespace")
    interfaces = {name for _, name in socket.if_nameindex()}
    if not interfaces <= {"lo", "v0", "v1"}:
        sys.exit(f"run_bench.py: not an isolated namespace (interfaces {sorted(interfaces)})")


def run(argv, env=None, timeout=120.0):
    """Runs a program to its end. Wall and CPU time come from the kernel's
    accounting of the child; peak memory from GNU time, whose own small
    process is what the program replaces, since a child forked from this
    script would count this script's memory as its own."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.NamedTemporaryFile("r") as rss:
        start = time.monotonic()
        child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", rss.name] + argv, stdout=out,
                                 stderr=err, stdin=subprocess.DEVNULL, env=env)
        killer = threading.Timer(timeout, child.kill)
        killer.start()
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
        killer.cancel()
        child.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return {
            "code": child.returncode,
            "wall_s": wall,
            "cpu_s": usage.ru_utime + usage.ru_stime,
            "max_rss_mb": int(rss.read().split()[-1]) / 1024,
            "out": out.read().decode("utf-8", "replace"),
            "err": err.read().decode("utf-8", "replace"),
        }


def passes_of(stderr):
    return [
        {"took_s": float(took), "last_reply_s": float(last) if last else None}
        for _, took, last in PASS_LINE.findall(stderr)
    ]


def rows_of(tool, output):
    """Distinct MAC texts the tool listed."""
    if tool == "cli":
        return len({row["mac"] for row in json.loads(output)})
    return len({line.split("\t")[4] for line in output.splitlines() if line})


class Simulator:
    def __init__(self, build, devices, pattern):
        argv = [str(build / "bin/brindlemoor-sim"), "--count", str(devices),
                "--first-address", FIRST_ADDRESS, "--quiet"] + PATTERNS[pattern]
        self.process = subprocess.Popen(argv, stderr=subprocess.PIPE, text=True)
        line = self.process.stderr.readline()
        if not line.startswith("listening on"):
            raise RuntimeError(f"the simulator did not start: {line}")

    def stop(self):
        self.process.terminate()
        _, _, usage = os.wait4(self.process.pid, 0)
        return usage.ru_utime + usage.ru_stime


def scan(root, build, tool, env):
    if tool == "cli":
        result = run([str(build / "bin/brindlemoor-cli"), "scan", "--format", "json", "--timing"])
    elif tool == "baseline":
        result = run([str(build / "bin/brindlemoor-baseline-scan")])
    elif tool == "python":
        result = run([sys.executable, str(root / "bench/scan.py")])
    else:
        result = run([str(build / "bin/brindlemoor-window-bench")], env=env)
    if result["code"] != 0:
        raise RuntimeError(f"{tool} failed ({result['code']}): {result['err'][-2000:]}")
    if tool == "window":
        window = json.loads(result["out"])
        result["rows"] = window["rows"]
        result["window"] = window
        result["passes"] = []
    else:
        result["rows"] = rows_of(tool, result["out"])
        result["passes"] = passes_of(result["err"])
    del result["out"]
    return result


def floor_of(passes):
    """The shortest scan the protocol allows: each pass lasts at least until
    one second after its last reply."""
    return sum((p["last_reply_s"] or 0.0) + SILENCE_S for p in passes)


def micro_benchmarks(build):
    result = run([str(build / "bin/brindlemoor-micro-bench"), "--benchmark_format=json"],
                 timeout=300)
    if result["code"] != 0:
        raise RuntimeError(f"micro-benchmarks failed: {result['err'][-2000:]}")
    return json.loads(result["out"])["benchmarks"]


def machine():
    model = "unknown"
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            model = line.split(":", 1)[1].strip()
            break
    memory_kb = int(re.search(r"MemTotal:\s+(\d+)", Path("/proc/meminfo").read_text()).group(1))
    return {
        "cpus": os.cpu_count(),
        "cpu_model": model,
        "kernel": platform.release(),
        "memory_gib": round(memory_kb / 1024 / 1024, 1),
        "python": platform.python_version(),
    }


def median(values):
    return statistics.median(values) if values else None


def summarise(runs, devices):
    """Medians over the repeats of one tool at one configuration; rows found
    is the smallest count, so that a single lost reply shows."""
    summary = {
        "rows_min": min(r["rows"] for r in runs),
        "rows_max": max(r["rows"] for r in runs),
        "wall_s": median([r["wall_s"] for r in runs]),
        "cpu_s": median([r["cpu_s"] for r in runs]),
        "max_rss_mb": median([r["max_rss_mb"] for r in runs]),
    }
    summary["found_pct"] = 100.0 * summary["rows_min"] / devices
    summary["cpu_us_per_reply"] = summary["cpu_s"] / (2 * devices) * 1e6
    if runs[0]["passes"]:
        summary["scan_s"] = median([sum(p["took_s"] for p in r["passes"]) for r in runs])
        summary["floor_s"] = median([floor_of(r["passes"]) for r in runs])
        summary["over_floor_pct"] = median(
            [100.0 * (sum(p["took_s"] for p in r["passes"]) / floor_of(r["passes"]) - 1)
             for r in runs])
        summary["last_reply_s"] = median(
            [max(p["last_reply_s"] or 0.0 for p in r["passes"]) for r in runs])
    if "window" in runs[0]:
        for key in ("scan_s", "shown_after_scan_ms"):
            summary[key] = median([r["window"][key] for r in runs])
        for key in ("loop_gap_ms", "line_step_ms", "page_step_ms", "jump_to_end_ms",
                    "full_repaint_ms"):
            summary[key] = {k: median([r["window"][key][k] for r in runs])
                            for k in ("median", "p95", "max")}
    return summary


def fmt(value, digits=2):
    return "–" if value is None else f"{value:.{digits}f}"


def markdown(report):
    m = report["machine"]
    lines = [
        "# Scan benchmark",
        "",
        f"Run {report['date']} by `scripts/bench` ({report['repeats']} runs of each tool per row; "
        "medians, rows found is the smallest count).",
        "",
        f"Machine: {m['cpus']} CPUs, {m['cpu_model']}, Linux {m['kernel']}, "
        f"{m['memory_gib']} GiB memory, Python {m['python']}. "
        f"The isolated namespace with {report['hosts']} device addresses took "
        f"{report['namespace_s']:.1f} s to set up.",
        "",
        "Scan time is the sum of the tool's two passes, from its request to its end; the floor "
        "is the sum over the passes of the time of the last reply plus one second of silence. "
        "CPU is user + system time of the whole process; per reply, over both passes "
        "(2 × devices replies).",
        "",
        "| devices | replies | tool | rows found | found | wall s | scan s | floor s | over floor "
        "| CPU s | CPU µs/reply | max RSS MB | wall × | CPU × | RSS × |",
        "|---:|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for config in report["configs"]:
        ours = config["tools"]["cli"]
        for tool in TOOLS:
            s = config["tools"][tool]
            rows = f"{s['rows_min']}" if s["rows_min"] == s["rows_max"] else \
                f"{s['rows_min']}–{s['rows_max']}"
            over = s.get("over_floor_pct")
            lines.append(
                f"| {config['devices']} | {config['pattern']} | {TOOL_NAMES[tool]} | {rows} "
                f"| {s['found_pct']:.1f} % | {fmt(s['wall_s'])} | {fmt(s.get('scan_s'), 3)} "
                f"| {fmt(s.get('floor_s'), 3)} | {fmt(over, 1) + ' %' if over is not None else '–'} "
                f"| {fmt(s['cpu_s'], 3)} | {fmt(s['cpu_us_per_reply'])} | {fmt(s['max_rss_mb'], 1)} "
                f"| {s['wall_s'] / ours['wall_s']:.2f} | {s['cpu_s'] / ours['cpu_s']:.2f} "
                f"| {s['max_rss_mb'] / ours['max_rss_mb']:.2f} |")
    lines += [
        "",
        "Ratios (×) are against brindlemoor-cli in the same row group. The window's wall time, "
        "CPU and memory include starting Qt and the scroll measurements below.",
        "",
        "## The window",
        "",
        "Shown: the model has every row and a full paint of the window is done, counted from "
        "the moment the scan reported its count. Loop gap: while the scan runs in the "
        "background and rows pour in, the time between two turns of the window's loop "
        "(a 5 ms probe timer), so its maximum is the longest the window went without "
        "answering. A step is one scroll action until the window "
        "has handled it and painted what it uncovered; a full repaint paints every visible cell. "
        "Scan s runs from pressing Scan to the count, so unlike the command line's it includes "
        "listing the network adapters before each pass, which the 50,000 addresses of this "
        "test bed's one interface make slow (the command line's wall time beyond its scan is "
        "mostly the same listing).",
        "",
        "| devices | replies | rows shown | scan s | loop gap during scan ms (median / p95 / max) "
        "| shown after scan ms | line step ms "
        "(median / p95 / max) | page step ms (median / p95 / max) | jump to end ms "
        "| full repaint ms (median / p95 / max) |",
        "|---:|---|---:|---:|---|---:|---|---|---:|---|",
    ]
    for config in report["configs"]:
        w = config["tools"]["window"]
        step = lambda k: f"{w[k]['median']:.2f} / {w[k]['p95']:.2f} / {w[k]['max']:.2f}"
        lines.append(
            f"| {config['devices']} | {config['pattern']} | {w['rows_min']} | {w['scan_s']:.3f} "
            f"| {step('loop_gap_ms')} "
            f"| {w['shown_after_scan_ms']:.1f} | {step('line_step_ms')} | {step('page_step_ms')} "
            f"| {w['jump_to_end_ms']['max']:.2f} | {step('full_repaint_ms')} |")
    lines += [
        "",
        "## Simulator",
        "",
        "| devices | replies | last reply of a pass at (s, as seen by brindlemoor-cli) "
        "| simulator CPU µs per reply sent |",
        "|---:|---|---:|---:|",
    ]
    for config in report["configs"]:
        lines.append(
            f"| {config['devices']} | {config['pattern']} "
            f"| {fmt(config['tools']['cli'].get('last_reply_s'), 3)} "
            f"| {config['simulator_cpu_us_per_reply']:.2f} |")
    lines += [
        "",
        "## Micro-benchmarks (Google Benchmark)",
        "",
        "| benchmark | CPU ns per item | wall ns per item |",
        "|---|---:|---:|",
    ]
    for b in report["micro"]:
        items = b.get("items_per_second")
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        if items:
            per_cpu = 1e9 / items
            per_wall = per_cpu * b["real_time"] / b["cpu_time"]
        else:
            per_cpu, per_wall = b["cpu_time"] * scale, b["real_time"] * scale
        lines.append(f"| {b['name']} | {per_cpu:.0f} | {per_wall:.0f} |")
    lines += ["", "![Rows found against devices](rows-found.png)", ""]
    return "\n".join(lines)


def plot(report, path):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    figure, axes = plt.subplots(1, 2, figsize=(10, 4), sharey=True)
    for axis, pattern in zip(axes, PATTERNS):
        configs = [c for c in report["configs"] if c["pattern"] == pattern]
        devices = [c["devices"] for c in configs]
        for tool, marker in zip(TOOLS, "os^x"):
            axis.plot(devices, [c["tools"][tool]["found_pct"] for c in configs], marker=marker,
                      label=TOOL_NAMES[tool])
        axis.set_xscale("log")
        axis.set_xticks(devices, [f"{d:,}" for d in devices])
        axis.set_xlabel("devices")
        axis.set_title("all at once" if pattern == "burst" else "spread over 500 ms")
        axis.grid(True, alpha=0.3)
    axes[0].set_ylabel("rows found (% of devices, one scan)")
    axes[0].set_ylim(0, 105)
    axes[1].legend(loc="lower left")
    figure.tight_layout()
    figure.savefig(path, dpi=100)


def show_results(document, results_markdown):
    """Puts the results under the Performance heading of `document`
    (docs/performance.md), in its bench-results section."""
    body = results_markdown.split("\n", 2)[2]  # without the document's own title
    body = body.replace("(rows-found.png)", "(../bench/results/rows-found.png)")
    replace_generated_section(document, "bench-results", body)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--devices", type=int, nargs="+", default=[1000, 10000, 50000])
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--hosts", type=int, required=True)
    parser.add_argument("--namespace-requested", type=float, required=True,
                        help="when scripts/bench asked for the namespace (Unix time)")
    parser.add_argument("--output", type=Path, required=True)
    args = parser.parse_args()
    refuse_outside_namespace()
    namespace_seconds = time.time() - args.namespace_requested
    root = Path(__file__).resolve().parent.parent

    window_env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    report = {
        "date": datetime.datetime.now().astimezone().strftime("%Y-%m-%d %H:%M %Z"),
        "machine": machine(),
        "repeats": args.repeat,
        "hosts": args.hosts,
        "namespace_s": namespace_seconds,
        "configs": [],
    }
    for devices in args.devices:
        for pattern in PATTERNS:
            simulator = Simulator(args.build, devices, pattern)
            runs = {tool: [] for tool in TOOLS}
            try:
                for repeat in range(args.repeat):
                    # Each tool goes first in turn, so none always meets a fresh simulator.
                    order = TOOLS[repeat % len(TOOLS):] + TOOLS[:repeat % len(TOOLS)]
                    for tool in order:
                        result = scan(root, args.build, tool, window_env)
                        runs[tool].append(result)
                        print(f"{devices:>6} {pattern:<6} {tool:<8} rows {result['rows']:>6} "
                              f"wall {result['wall_s']:.2f} s cpu {result['cpu_s']:.3f} s "
                              f"rss {result['max_rss_mb']:.1f} MB", file=sys.stderr, flush=True)
            finally:
                simulator_cpu = simulator.stop()
            passes = args.repeat * len(TOOLS) * 2
            report["configs"].append({
                "devices": devices,
                "pattern": pattern,
                "tools": {tool: summarise(runs[tool], devices) for tool in TOOLS},
                "runs": runs,
                "simulator_cpu_us_per_reply": simulator_cpu / (passes * devices) * 1e6,
            })
    report["micro"] = micro_benchmarks(args.build)

    args.output.mkdir(parents=True, exist_ok=True)
    (args.output / "latest.json").write_text(json.dumps(report, indent=1) + "\n")
    plot(report, args.output / "rows-found.png")
    results_markdown = markdown(report)
    (args.output / "latest.md").write_text(results_markdown)
    show_results(root / "docs" / "performance.md", results_markdown)
    print(f"results in {args.output}/latest.md", file=sys.stderr)


if __name__ == "__main__":
    main()
