#!/usr/bin/env python3
"""Checks that reports of nested subreports print every row once and every memo line as often as
its memo prints.

  tools/check_nest.py [--tool ONDATOOL] [--timeout S] [-j N] [--columns] [--keep DIR] CASEDIR

CASEDIR holds reports with their expected texts: for every NAME.json listed in
CASEDIR/manifest.json, NAME.json.tags lists the row tags it prints (one a line), and the
manifest's "mlines" maps each memo's place to the number of memo lines it prints in all (each of
its lines the same number of times). Each report is dumped with `ONDATOOL report dump NAME.json
--fixed-metrics` under a time limit; the dump's texts are counted against what is expected. A
case fails when it does not end within the limit, ends with an error, loses a tag or a memo
line, or prints one more often than expected.

--columns checks every case again with its main report in 2, 3 and 5 columns (the description's
"columns": {"count", "width"}, the width of the paper between its margins shared out), every
component, also inside its subreports, fitted into the column (no wider than it, not reaching past
its right edge), written under --keep DIR (a temporary folder unless given).

Lost rows of a linked middle level where only the first row of that level printed under each of
its master rows (and no row printed twice) are named apart as "middle level first row only"; the
memo lines printed once a middle-level row or group are counted apart from the rows.

Exit code 0 when every case prints right, 1 otherwise.
"""

import argparse
import collections
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

TAG = re.compile(r"(?<![A-Za-z0-9])R[123](?:-\d+)+(?![0-9-])")
MEMO_LINE = re.compile(r"ML-([a-z0-9]+)-(\d{5})(?!\d)")
MEMO_TEXT = re.compile(r'^  memo \S+ \S+ "(.*)"', re.MULTILINE)


def default_tool():
    here = os.path.dirname(os.path.abspath(__file__))
    for build in ("build-dev", "build"):
        tool = os.path.join(os.path.dirname(here), build, "tools", "ondatool", "ondatool")
        if os.path.exists(tool):
            return tool
    return "ondatool"


def run_dump(tool, path, timeout):
    """(status, dump text, error text); status is 'ok', 'error' or 'timeout'."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    try:
        done = subprocess.run([tool, "report", "dump", path, "--fixed-metrics"], capture_output=True,
                              text=True, timeout=timeout, env=env, errors="replace")
    except subprocess.TimeoutExpired:
        return "timeout", "", ""
    return ("ok" if done.returncode == 0 else "error"), done.stdout, done.stderr.strip()


def expected_counts(tags, description):
    """The tags (each once) and each memo line with the number of times it prints."""
    expected = collections.Counter(tags)
    for place, total in description.get("mlines", {}).items():
        lines = description["memo_lines"]
        for i in range(lines):
            expected["ML-%s-%05d" % (place, i)] = total // lines
    return expected


def printed_counts(dump):
    """The row tags of the dump and its memo lines. A memo narrower than its lines (in a narrow
    column) breaks them where they reach its edge, and a page may end within one: the memos' texts
    are read as one stream without their line breaks."""
    counts = collections.Counter(TAG.findall(dump))
    memos = "".join(match.group(1).replace("\\n", "") for match in MEMO_TEXT.finditer(dump))
    for match in MEMO_LINE.finditer(memos):
        counts[match.group(0)] += 1
    return counts


def middle_first_row_only(missing, printed):
    """True when every lost row tag is a middle-level row other than the first under its master
    row, a row under such a row, or a main row, and each master row that lost middle rows printed
    its first one (the memo lines printed once per middle-level row or group go with them)."""
    masters = set()
    for tag in missing:
        parts = tag.split("-")
        if parts[0] == "R1":
            continue
        if int(parts[2]) == 0:
            return False
        masters.add(parts[1])
    return all(printed.get("R2-%s-0000" % master, 0) >= 1 for master in masters)


def check(tool, path, tags, description, timeout):
    status, dump, error = run_dump(tool, path, timeout)
    if status == "timeout":
        return "no end within %g s" % timeout
    if status == "error":
        return "error: " + (error.splitlines()[-1] if error else "exit code not 0")
    expected = expected_counts(tags, description)
    printed = printed_counts(dump)
    missing = sorted(t for t in expected if printed[t] < expected[t])
    repeated = sorted(t for t in expected if printed[t] > expected[t])
    unknown = sorted(t for t in printed if t not in expected)
    if not (missing or repeated or unknown):
        return None
    parts = []
    rows = [t for t in missing if not t.startswith("ML-")]
    lines = [t for t in missing if t.startswith("ML-")]
    if rows:
        shape = " (middle level first row only)" if not repeated and middle_first_row_only(rows, printed) else ""
        parts.append("lost %d rows%s: %s" % (len(rows), shape, " ".join(rows[:6])))
    if lines:
        parts.append("lost %d memo lines: %s" % (len(lines), " ".join(lines[:3])))
    if repeated:
        parts.append("repeated %d: %s" % (len(repeated), " ".join(repeated[:6])))
    if unknown:
        parts.append("unexpected %d: %s" % (len(unknown), " ".join(unknown[:6])))
    return "; ".join(parts)


def fit_to_column(bands, width):
    """Fits every component of the bands, and of the reports of their subreports, into a column of
    the given width: a component wider than the column is made as wide as it, and one that would
    reach past its right edge is moved left until it ends there."""
    for band in bands:
        for component in band.get("components", []):
            left = component.get("left", 0)
            wide = min(component.get("width", width), width)
            component["width"] = wide
            component["left"] = max(0, min(left, round(width - wide, 1)))
            inner = component.get("report")
            if isinstance(inner, dict):
                fit_to_column(inner.get("bands", []), width)


def in_columns(source, count, target):
    with open(source) as f:
        report = json.load(f)
    paper = report.get("paper", {})
    margins = paper.get("margins", 0)
    printable = paper.get("width", 210) - 2 * (margins if isinstance(margins, (int, float)) else 10)
    width = round(printable / count, 1)
    report["columns"] = {"count": count, "width": width}
    fit_to_column(report.get("bands", []), width)
    with open(target, "w") as f:
        json.dump(report, f)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("casedir")
    parser.add_argument("--tool", default=default_tool())
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("-j", "--jobs", type=int, default=2)
    parser.add_argument("--columns", action="store_true", help="also every case in 2, 3 and 5 columns")
    parser.add_argument("--keep", help="where the cases in columns are written")
    args = parser.parse_args()

    with open(os.path.join(args.casedir, "manifest.json")) as f:
        manifest = json.load(f)
    column_dir = None
    if args.columns:
        column_dir = args.keep or tempfile.mkdtemp(prefix="check-nest-")
        os.makedirs(column_dir, exist_ok=True)

    runs = []
    for name in sorted(manifest):
        source = os.path.join(args.casedir, name)
        with open(source + ".tags") as f:
            tags = [line for line in f.read().split("\n") if line]
        runs.append((name, source, tags, manifest[name]))
        if column_dir:
            for count in (2, 3, 5):
                target = os.path.join(column_dir, "%s-%dcol.json" % (name[:-5], count))
                in_columns(source, count, target)
                runs.append(("%s in %d columns" % (name, count), target, tags, manifest[name]))

    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(args.jobs, 1)) as pool:
        futures = {pool.submit(check, args.tool, path, tags, description, args.timeout): (label, description)
                   for label, path, tags, description in runs}
        for future in concurrent.futures.as_completed(futures):
            label, description = futures[future]
            outcome = future.result()
            if outcome:
                failures.append((label, outcome, description))
    failures.sort()
    for label, outcome, description in failures:
        shape = "depth %d M %d N1 %d N2 %d %s/%s memo %s keep %s/%s" % (
            description["depth"], description["M"], description["N1"], description["N2"], description["beh1"],
            description["beh2"], description["memo"], description["grp_keep"], description["sub_keep"])
        print("%s: %s [%s]" % (label, outcome, shape))
    print("%d of %d runs print every row and memo line once" % (len(runs) - len(failures), len(runs)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
