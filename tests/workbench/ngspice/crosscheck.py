#!/usr/bin/env python3
"""Runs each sample netlist through the workbench host and through ngspice
(given the host's --spice equivalent) and compares every node voltage and
source current point by point: 1e-6 relative, or 1 nV / 1 nA absolute."""
import csv
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from wine_process import run_wine  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
RELATIVE = 1e-6
ABSOLUTE = 1e-9


def run_host(host, *args):
    env = dict(os.environ, TARVEX_DB_DIR=HERE)
    result = run_wine(host, *args, env=env)
    if result.returncode != 0:
        raise RuntimeError(f"host {' '.join(args)} failed:\n{result.stdout}{result.stderr}")
    return result.stdout


def host_table(host, netlist, folder):
    path = os.path.join(folder, "host.csv")
    # ngspice knows no self-heating: the equivalent deck reproduces the
    # isothermal solution. The last column holds the destruction messages.
    run_host(host, "run", netlist, "--csv", path, "--isothermal")
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    numbers = [k for k, c in enumerate(rows[0]) if c != "destruction"]
    return [rows[0][k] for k in numbers], [[float(row[k]) for k in numbers] for row in rows[1:]]


def ngspice_table(host, netlist, columns, folder):
    spice = run_host(host, "run", netlist, "--spice").replace("\r", "")
    vectors = [c.lower() for c in columns if c.startswith(("v(", "i("))]
    data = os.path.join(folder, "ngspice.txt")
    control = (".control\nset wr_singlescale\nset wr_vecnames\nrun\nsetplot dc1\n"
               f"wrdata {data} {' '.join(vectors)}\n.endc\n")
    deck = os.path.join(folder, "deck.cir")
    with open(deck, "w") as f:
        f.write(spice.replace("\n.end", "\n" + control + ".end"))
    result = subprocess.run(["ngspice", "-b", deck], capture_output=True, text=True, timeout=300)
    # In batch mode ngspice exits with 1 when no .print card asked for output,
    # even after the control block has written the data.
    if not os.path.exists(data):
        raise RuntimeError(f"ngspice failed on {deck}:\n{result.stdout}{result.stderr}")
    with open(data) as f:
        lines = [line.split() for line in f if line.strip()]
    header, body = lines[0], lines[1:]
    index = {name.lower(): k for k, name in enumerate(header)}
    return vectors, [[float(row[index[v]]) for v in vectors] for row in body]


def agree(a, b):
    return abs(a - b) <= max(RELATIVE * max(abs(a), abs(b)), ABSOLUTE)


def check(host, netlist):
    with tempfile.TemporaryDirectory() as folder:
        columns, ours = host_table(host, netlist, folder)
        vectors, theirs = ngspice_table(host, netlist, columns, folder)
    if len(ours) != len(theirs):
        return [f"{len(ours)} points here, {len(theirs)} in ngspice"]
    position = {c.lower(): k for k, c in enumerate(columns)}
    failures = []
    for n, (mine, other) in enumerate(zip(ours, theirs)):
        for v, theirs_value in zip(vectors, other):
            mine_value = mine[position[v]]
            if not agree(mine_value, theirs_value):
                sweep = ", ".join(f"{columns[k]}={mine[k]:g}" for k in range(len(columns))
                                  if not columns[k].startswith(("v(", "i(", "id(")))
                failures.append(f"point {n} ({sweep}): {v} = {mine_value:.12g} here, "
                                f"{theirs_value:.12g} in ngspice")
    return failures


def main():
    host = sys.argv[1]
    netlists = sorted(f for f in os.listdir(HERE) if f.endswith(".cir"))
    failed = 0
    for name in netlists:
        try:
            failures = check(host, os.path.join(HERE, name))
        except Exception as error:  # the message says what went wrong
            failures = [str(error)]
        status = "ok" if not failures else f"{len(failures)} differences"
        print(f"{name}: {status}")
        for line in failures[:10]:
            print("    " + line)
        failed += bool(failures)
    print(f"{len(netlists) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
