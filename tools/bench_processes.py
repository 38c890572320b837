#!/usr/bin/env python3
"""Runs a benchmark program in N fresh processes (5 unless told) and prints, per benchmark, the
min/median/max of its time and of its counters, with the first-touch probe (300 MB of
fresh memory touched, foundation_bench's BM_FirstTouch300MB) run just before each process and
shown beside: a figure is fair only next to how busy the machine's memory was.

  tools/bench_processes.py [-n 5] [--probe PROBE] BENCHMARK FILTER [ARGUMENT...]

PROBE is the foundation benchmark program; by default the one beside BENCHMARK's build folder
(BUILD/foundation/bench/foundation_bench). ARGUMENTs go to the benchmark program unchanged.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys


def run_json(command):
    done = subprocess.run(command + ["--benchmark_format=json"], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{command[0]} ended with status {done.returncode}:\n{done.stderr}")
    return json.loads(done.stdout)


def build_folder_of(program):
    folder = os.path.dirname(os.path.abspath(program))
    while folder != "/" and not os.path.exists(os.path.join(folder, "CMakeCache.txt")):
        folder = os.path.dirname(folder)
    return folder


def spread(values):
    return min(values), statistics.median(values), max(values)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("-n", type=int, default=5, help="processes (5)")
    parser.add_argument("--probe", help="the program with BM_FirstTouch300MB")
    parser.add_argument("benchmark")
    parser.add_argument("filter")
    parser.add_argument("arguments", nargs="*")
    options = parser.parse_args()
    probe = options.probe or os.path.join(build_folder_of(options.benchmark), "foundation/bench/foundation_bench")
    if options.n < 1:
        sys.exit("-n: at least one process")

    probes = []
    times = {}  # name -> (unit, [time per process])
    counters = {}  # name -> {counter: [value per process]}
    for _ in range(options.n):
        probed = run_json([probe, "--benchmark_filter=^BM_FirstTouch300MB"])["benchmarks"]
        probes += [b["real_time"] for b in probed if b.get("run_type") == "iteration"]
        report = run_json([options.benchmark, f"--benchmark_filter={options.filter}"] + options.arguments)
        for b in report["benchmarks"]:
            if b.get("run_type") != "iteration" or "error_occurred" in b:
                if "error_occurred" in b:
                    sys.exit(f"{b['name']}: {b.get('error_message', 'error')}")
                continue
            unit, values = times.setdefault(b["name"], (b.get("time_unit", "ns"), []))
            values.append(b["real_time"])
            standard = {"name", "family_index", "per_family_instance_index", "run_name", "run_type",
                        "repetitions", "repetition_index", "threads", "iterations", "real_time",
                        "cpu_time", "time_unit"}
            for key, value in b.items():
                if key not in standard and isinstance(value, (int, float)):
                    counters.setdefault(b["name"], {}).setdefault(key, []).append(value)

    low, middle, high = spread(probes)
    print(f"first touch of 300 MB: {low:.0f} / {middle:.0f} / {high:.0f} ms (min / median / max)")
    for name, (unit, values) in times.items():
        low, middle, high = spread(values)
        extra = "".join(f"  {key} " + " / ".join(f"{x:.4g}" for x in spread(v))
                        for key, v in counters.get(name, {}).items())
        print(f"{name}: {low:.4g} / {middle:.4g} / {high:.4g} {unit} in {len(values)} processes{extra}")


if __name__ == "__main__":
    main()
