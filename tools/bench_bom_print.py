#!/usr/bin/env python3
"""The bill of materials' print as a whole process, beside a text route to a PDF file of the same
list: a project of about ARTICLES distinct articles (the shipped catalogue with ARTICLES outlets
added, each of its own code, in top-level groups of 100, every one placed on a sheet behind a
chain of taps) printed N times (5 unless told) by `ondatool print bom` into a PDF file, and in
turn the text route: `ondatool csv --prices`, the CSV set in lines by groff into PostScript and
that converted by ps2pdf. Each run is timed from its start to its end; the first-touch probe
(300 MB of fresh memory touched, foundation_bench's BM_FirstTouch300MB) runs before each pair,
and the machine's load is read before and after. Prints min/median/max of each, the print's
time a page and the ratio print/text of each pair.

  tools/bench_bom_print.py [-n 5] [--articles 5000] [--work DIR] [--probe PROBE] ONDATOOL

The catalogue and the project are made in the work folder (a new temporary one unless given;
made again only when missing) with the given tool: `ondatool lib build` of the sources, then
`ondatool calc --save` of the network, all with ONDASCHEMA_DATA naming the folder of the built
catalogue. The text route needs groff and ps2pdf (ghostscript).
"""

import argparse
import copy
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CATALOGUE = os.path.join(HERE, "..", "data", "catalogue")
PER_GROUP = 100
PER_SHEET = 400


def catalogue_source(articles):
    """The shipped main catalogue with the outlets added in groups of PER_GROUP."""
    with open(os.path.join(CATALOGUE, "QMLib2.json"), encoding="utf-8") as f:
        source = json.load(f)
    outlet = None
    stack = list(source["deviceGroups"])
    while stack and outlet is None:
        group = stack.pop()
        stack += group.get("groups", [])
        outlet = next((i for i in group.get("items", []) if i["code"] == "PRS-T"), None)
    if outlet is None:
        sys.exit("the shipped catalogue has no outlet PRS-T")
    for first in range(0, articles, PER_GROUP):
        items = []
        for n in range(first, min(first + PER_GROUP, articles)):
            item = copy.deepcopy(outlet)
            item["code"] = f"PRS-{n:05d}"
            item["article"] = f"Presa PT {n:05d}"
            item["short"] = f"Presa terminale serie {n // PER_GROUP:03d} numero {n:05d}"
            item["price"] = round(3 + (n % 97) * 0.25, 2)
            items.append(item)
        source["deviceGroups"].append({"name": f"Serie {first // PER_GROUP:03d}",
                                       "description": "Prese d'utente", "items": items})
    return source


def network(articles):
    """Sheets of up to PER_SHEET devices: a source, a chain of 2-way taps, an outlet on each way,
    a terminator; the outlets of the added codes in turn."""
    sheets = []
    outlets = [f"PRS-{n:05d}" for n in range(articles)]
    number = 0
    while outlets:
        number += 1
        devices, cables = [], []

        def place(ident, code):
            cell = len(devices)
            devices.append({"id": ident, "code": code, "at": [20 + 120 * (cell % 24), 20 + 100 * (cell // 24)]})

        place(f"S{number}", "SRC-T01")
        previous = f"S{number}.1"
        t = 0
        while outlets and len(devices) + 4 <= PER_SHEET:
            tap = f"T{number}_{t}"
            place(tap, "DER-214")
            cables.append({"from": previous, "to": f"{tap}.1", "code": "CAV-10", "length": 3})
            for way in range(2):
                if not outlets:
                    break
                outlet = f"O{number}_{t}_{way}"
                place(outlet, outlets.pop(0))
                cables.append({"from": f"{tap}.{3 + way}", "to": f"{outlet}.1", "code": "CAV-5", "length": 6})
            previous = f"{tap}.2"
            t += 1
        place(f"E{number}", "TER-75")
        cables.append({"from": previous, "to": f"E{number}.1", "code": "CAV-10", "length": 3})
        sheets.append({"name": f"Foglio {number}", "devices": devices, "cables": cables})
    return {"name": "Distinta grande", "sheets": sheets}


def prepare(tool, work, articles):
    data = os.path.join(work, "data")
    project = os.path.join(work, "project.qmx")
    if os.path.exists(project):
        return data, project
    source = os.path.join(work, "source")
    os.makedirs(source, exist_ok=True)
    with open(os.path.join(source, "QMLib2.json"), "w", encoding="utf-8") as f:
        json.dump(catalogue_source(articles), f, ensure_ascii=False)
    shutil.copy(os.path.join(CATALOGUE, "QMTools.json"), source)
    subprocess.run([tool, "lib", "build", source, data], check=True, stdout=subprocess.DEVNULL)
    # The print forms' layouts, which the print reads from the data folder.
    shutil.copytree(os.path.join(HERE, "..", "data", "print"), os.path.join(data, "print"), dirs_exist_ok=True)
    description = os.path.join(work, "network.json")
    with open(description, "w", encoding="utf-8") as f:
        json.dump(network(articles), f)
    done = subprocess.run([tool, "calc", description, "--save", project], env=environment(work, data),
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if not os.path.exists(project):
        sys.exit(f"calc did not save the project ({done.returncode}): {done.stderr}")
    return data, project


def environment(work, data):
    env = dict(os.environ, ONDASCHEMA_DATA=data, QT_QPA_PLATFORM="offscreen",
               XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "userdata"))
    return env


def timed(command, env):
    start = time.monotonic()
    done = subprocess.run(command, env=env, capture_output=True, text=True)
    elapsed = time.monotonic() - start
    if done.returncode != 0:
        sys.exit(f"{command[0]} ended with status {done.returncode}:\n{done.stderr}")
    return elapsed, done.stdout


def probe_ms(probe):
    done = subprocess.run([probe, "--benchmark_filter=^BM_FirstTouch300MB", "--benchmark_format=json"],
                          capture_output=True, text=True, check=True)
    return [b["real_time"] for b in json.loads(done.stdout)["benchmarks"] if b.get("run_type") == "iteration"]


def load():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def spread(values, scale=1.0, digits=2):
    low, middle, high = min(values), statistics.median(values), max(values)
    return " / ".join(f"{v * scale:.{digits}f}" for v in (low, middle, high))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("-n", type=int, default=5, help="runs of each (5)")
    parser.add_argument("--articles", type=int, default=5000, help="outlets added (5000)")
    parser.add_argument("--work", help="work folder (kept; a new temporary one unless given)")
    parser.add_argument("--probe", help="the program with BM_FirstTouch300MB")
    parser.add_argument("ondatool")
    options = parser.parse_args()
    tool = os.path.abspath(options.ondatool)
    probe = options.probe or os.path.join(os.path.dirname(tool), "..", "..", "foundation", "bench", "foundation_bench")
    for needed in ("groff", "ps2pdf"):
        if not shutil.which(needed):
            sys.exit(f"the text route needs {needed}")
    work = os.path.abspath(options.work or tempfile.mkdtemp(prefix="bom-print-"))
    os.makedirs(work, exist_ok=True)
    data, project = prepare(tool, work, options.articles)
    env = environment(work, data)
    pdf = os.path.join(work, "bom.pdf")
    csv = os.path.join(work, "bom.csv")
    text_pdf = os.path.join(work, "bom-text.pdf")
    # The CSV's lines as they are, 8 points in no-fill mode, read with the escape character off
    # and control characters that no line of it begins with.
    route = os.path.join(work, "text-route.sh")
    with open(route, "w", encoding="utf-8") as f:
        f.write('set -e\n'
                '"$1" csv "$2" "$3" --prices > /dev/null\n'
                '{ printf \'.nf\\n.ps 8\\n.vs 10\\n.eo\\n.c2 ^\\n.cc ~\\n\'; cat "$3"; } |\n'
                '    groff -Tps -P-pa4 | ps2pdf -sPAPERSIZE=a4 - "$4"\n')
    text_route = ["sh", route, tool, project, csv, text_pdf]

    loads = [load()]
    probes, prints, texts, ratios = [], [], [], []
    pages = 0
    for _ in range(options.n):
        probes += probe_ms(probe)
        elapsed, out = timed([tool, "print", "bom", project, pdf], env)
        found = re.search(r"(\d+) pages", out)
        pages = int(found.group(1)) if found else 0
        prints.append(elapsed)
        elapsed, _ = timed(text_route, env)
        texts.append(elapsed)
        ratios.append(prints[-1] / texts[-1])
    loads.append(load())
    print(f"load (1 min) {loads[0]} before, {loads[-1]} after; work folder {work}")
    print(f"first touch of 300 MB: {spread(probes, digits=0)} ms (min / median / max)")
    print(f"print bom, {pages} pages: {spread(prints)} s; a page {spread(prints, 1000 / max(pages, 1))} ms")
    print(f"text route (csv, groff, ps2pdf): {spread(texts)} s")
    print(f"print / text, pair by pair: {spread(ratios)}")


if __name__ == "__main__":
    main()
