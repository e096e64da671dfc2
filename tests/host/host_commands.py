#!/usr/bin/env python3
"""The workbench host as a user runs it: `run` refuses bad netlists with a
message naming the file and line and a non-zero exit, and `trace` writes the
Id(Vds) family (518 drain points for each of 21 gate voltages) as CSV and PNG."""
import csv
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from wine_process import run_wine  # noqa: E402

BAD_NETLISTS = [
    # (netlist, expected message after "FILE:")
    ("t\nV1 1 0 5\nX1 1 0\n", "3: unknown card X1"),
    ("t\nV1 1 0 5\nM1 1 1 0 NOSUCH\n", "3: M1: unknown model NOSUCH"),
    ("t\nV1 1 0 5\nR1 1 0 4..7k\n", '3: "4..7k" is not a number'),
    ("t\nV1 1 0 5\nR1 1\n", "3: R1: expected two nodes and a value"),
    ("t\nV1 1 0 5\nR1 1 0 1k\nR2 2 3 1k\n", "4: node 2 is floating: no path to ground"),
    ("t\nV1 1 0 5\nR1 1 0 1k\n.dc V9 0 1 0.1\n", "0: .dc names V9, which is no voltage source"),
]


def host(exe, *args, cwd=None):
    return run_wine(exe, *args, cwd=cwd)


def check_bad_netlists(exe, folder):
    failures = []
    for n, (text, expected) in enumerate(BAD_NETLISTS):
        path = os.path.join(folder, f"bad{n}.cir")
        with open(path, "w") as f:
            f.write(text)
        result = host(exe, "run", path)
        message = result.stderr.replace("\r", "")
        if result.returncode == 0:
            failures.append(f"{text!r}: exit code 0")
        if f"{path}:{expected}" not in message:
            failures.append(f"{text!r}: expected '{expected}', got {message!r}")
    return failures


def check_trace(exe, folder):
    result = host(exe, "trace", "--out", folder)
    if result.returncode != 0:
        return [f"trace failed: {result.stdout}{result.stderr}"]
    failures = []
    with open(os.path.join(folder, "trace.csv"), newline="") as f:
        rows = list(csv.reader(f))
    if rows[0] != ["Vds", "Vgs", "Id"]:
        failures.append(f"CSV header {rows[0]}")
    gates = sorted({row[1] for row in rows[1:]}, key=float)
    if len(gates) != 21 or len(rows) - 1 != 21 * 518:
        failures.append(f"{len(gates)} gate voltages, {len(rows) - 1} points")
    drains = [float(row[0]) for row in rows[1:519]]
    if drains[0] != 0 or abs(drains[-1] - 60) > 1e-9:
        failures.append(f"drain sweep {drains[0]} to {drains[-1]} V, not 0 to 60 V")
    last = [float(row[2]) for row in rows[1:] if row[1] == gates[-1]]
    if not all(b >= a for a, b in zip(last, last[1:])) or last[-1] <= 0:
        failures.append("the top curve does not rise with the drain voltage")
    with open(os.path.join(folder, "trace.png"), "rb") as f:
        if f.read(8) != b"\x89PNG\r\n\x1a\n":
            failures.append("trace.png is no PNG")
    summary = [line for line in result.stdout.splitlines() if line.startswith("  Vgs=")]
    if len(summary) != 21:
        failures.append(f"{len(summary)} summary lines, not 21")
    return failures


def main():
    exe = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        failures = check_bad_netlists(exe, folder) + check_trace(exe, folder)
    for line in failures:
        print(line)
    checks = len(BAD_NETLISTS) + 1
    print(f"{checks - len(failures)} passed, {len(failures)} failed" if failures else
          f"{checks} passed, 0 failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
