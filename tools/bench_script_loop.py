#!/usr/bin/env python3
"""Times a loop of 10 million integer additions as whole processes: a script run by
`ondatool script run`, the same loop in CPython and, when fpc is installed, as a native Free
Pascal program; each beside its own empty program, so that start-up can be subtracted. N rounds
(5 unless told), every command once a round in turn, the first-touch probe (foundation_bench's
BM_FirstTouch300MB, as tools/bench_processes.py runs it) before each round. Prints min / median /
max of wall and CPU seconds of every command, of each loop net of its start-up (round by round),
and the script's net time over CPython's and Free Pascal's, with the machine's load average before
and after.

  tools/bench_script_loop.py [-n 5] [--python PYTHON] [--probe PROBE] ONDATOOL
"""

import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_processes import build_folder_of, run_json, spread  # noqa: E402

COUNT = 10_000_000

SCRIPT_LOOP = f"""var i, x: Integer;
begin
  x := 0;
  for i := 1 to {COUNT} do x := x + 1;
  Print(IntToStr(x));
end.
"""
SCRIPT_EMPTY = "begin\nend.\n"
PYTHON_LOOP = f"x = 0\nfor i in range(1, {COUNT + 1}):\n    x = x + 1\nprint(x)\n"
PYTHON_EMPTY = "pass\n"
PASCAL_LOOP = f"""program loop;
var i, x: LongInt;
begin
  x := 0;
  for i := 1 to {COUNT} do x := x + 1;
  WriteLn(x);
end.
"""
PASCAL_EMPTY = "program empty;\nbegin\nend.\n"


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def timed(command):
    """Wall and CPU seconds of one process, and what it printed."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    done = subprocess.run(command, capture_output=True, text=True)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} ended with status {done.returncode}:\n{done.stderr}")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, done.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("-n", type=int, default=5, help="rounds (5)")
    parser.add_argument("--python", default="/usr/bin/python3",
                        help="the CPython interpreter (/usr/bin/python3: no wrapper's start-up in its time)")
    parser.add_argument("--probe", help="the program with BM_FirstTouch300MB")
    parser.add_argument("ondatool")
    options = parser.parse_args()
    if options.n < 1:
        sys.exit("-n: at least one round")
    probe = options.probe or os.path.join(build_folder_of(options.ondatool), "foundation/bench/foundation_bench")
    if not os.access(probe, os.X_OK):
        sys.exit(f"no first-touch probe at {probe} (a build with -DONDA_BENCH=ON has it; or give --probe)")

    with tempfile.TemporaryDirectory() as folder:
        ondatool = os.path.abspath(options.ondatool)
        commands = {
            "script loop": [ondatool, "script", "run", write(folder, "loop.pas", SCRIPT_LOOP)],
            "script empty": [ondatool, "script", "run", write(folder, "empty.pas", SCRIPT_EMPTY)],
            "cpython loop": [options.python, write(folder, "loop.py", PYTHON_LOOP)],
            "cpython empty": [options.python, write(folder, "empty.py", PYTHON_EMPTY)],
        }
        fpc = shutil.which("fpc")
        if fpc:
            for name, text in (("loop", PASCAL_LOOP), ("empty", PASCAL_EMPTY)):
                source = write(folder, f"{name}fpc.pas", text)
                built = subprocess.run([fpc, "-O2", f"-FE{folder}", source], capture_output=True, text=True)
                if built.returncode != 0:
                    sys.exit(f"fpc failed on {source}:\n{built.stdout}{built.stderr}")
                commands[f"fpc {name}"] = [os.path.join(folder, f"{name}fpc")]

        load_before = os.getloadavg()
        probes = []
        walls = {name: [] for name in commands}
        cpus = {name: [] for name in commands}
        for _ in range(options.n):
            probed = run_json([probe, "--benchmark_filter=^BM_FirstTouch300MB"])["benchmarks"]
            probes += [b["real_time"] for b in probed if b.get("run_type") == "iteration"]
            for name, command in commands.items():
                wall, cpu, printed = timed(command)
                if name.endswith("loop") and str(COUNT) not in printed:
                    sys.exit(f"{name} printed {printed!r}, not {COUNT}")
                walls[name].append(wall)
                cpus[name].append(cpu)
        load_after = os.getloadavg()

    def line(label, values, unit="s"):
        low, middle, high = spread(values)
        print(f"  {label:<28} {low:8.3f} {middle:8.3f} {high:8.3f} {unit}")

    print(f"load average before: {load_before[0]:.2f} {load_before[1]:.2f} {load_before[2]:.2f}, "
          f"after: {load_after[0]:.2f} {load_after[1]:.2f} {load_after[2]:.2f}")
    low, middle, high = spread(probes)
    print(f"first touch of 300 MB: {low:.0f} / {middle:.0f} / {high:.0f} ms (min / median / max)")
    print(f"{options.n} rounds, min / median / max:")
    for name in commands:
        line(f"{name} wall", walls[name])
        line(f"{name} cpu", cpus[name])
    nets = {}
    for kind in ("script", "cpython", "fpc"):
        if f"{kind} loop" not in commands:
            continue
        nets[kind] = [a - b for a, b in zip(walls[f"{kind} loop"], walls[f"{kind} empty"])]
        line(f"{kind} loop net wall", nets[kind])
        line(f"{kind} loop net cpu",
             [a - b for a, b in zip(cpus[f"{kind} loop"], cpus[f"{kind} empty"])])
    for other in ("cpython", "fpc"):
        if other in nets:
            ratios = [a / b if b > 0 else float("inf") for a, b in zip(nets["script"], nets[other])]
            line(f"script / {other} net wall", ratios, "x")


if __name__ == "__main__":
    main()
