#!/usr/bin/env python3
"""Times the main job's sweep (the Id(Vds) family of the default model,
about 10,000 points) inside the workbench host, solve time only, and the
same sweep in ngspice (its own "Total analysis time" with .options acct),
and prints both and their ratio; then the host at twice the points, to show
the cost per point stays flat. The two are run in turn, seven times each, so
that both see the same spells of a shared machine; the medians and the
fastest runs are printed. Run from the repository after a build:
    python3 bench/trace_vs_ngspice.py [build/bin/tarvexhost.exe]"""
import os
import re
import subprocess
import sys
import tempfile


def host(exe, *args):
    env = dict(os.environ, WINEDEBUG="-all")
    out = subprocess.run(["wine", exe, *args], env=env, capture_output=True, text=True,
                         timeout=600)
    if out.returncode != 0:
        sys.exit(f"host {' '.join(args)} failed:\n{out.stdout}{out.stderr}")
    return out.stdout.replace("\r", "")


def host_run(exe, steps, folder):
    text = host(exe, "trace", "--timing", "--steps", str(steps), "--out", folder)
    per_point = float(re.search(r"solve time: ([0-9.]+) us per point", text).group(1))
    points = int(re.search(r"(\d+) points written", text).group(1))
    return per_point, points


def ngspice_deck(exe, folder):
    deck = host(exe, "trace", "--spice").replace(".options", ".options acct", 1)
    # Batch mode runs nothing without a .print card; a control block runs the
    # sweep and prints the statistics.
    deck = deck.rstrip().removesuffix(".end") + ".control\nrun\nrusage everything\n.endc\n.end\n"
    path = os.path.join(folder, "trace.cir")
    with open(path, "w") as f:
        f.write(deck)
    return path


def ngspice_run(path):
    out = subprocess.run(["ngspice", "-b", path], capture_output=True, text=True, timeout=600)
    match = re.search(r"Total analysis time \(seconds\) = ([0-9.eE+-]+)", out.stdout + out.stderr)
    if not match:
        sys.exit("ngspice printed no analysis time:\n" + out.stdout + out.stderr)
    return float(match.group(1))


def median(values):
    return sorted(values)[len(values) // 2]


def main():
    exe = sys.argv[1] if len(sys.argv) > 1 else "build/bin/tarvexhost.exe"
    runs = 7
    ours, theirs, points = [], [], 0
    with tempfile.TemporaryDirectory() as folder:
        deck = ngspice_deck(exe, folder)
        for _ in range(runs):
            per_point, points = host_run(exe, 517, folder)
            ours.append(per_point)
            theirs.append(ngspice_run(deck) * 1e6 / points)
        double, double_points = host_run(exe, 1034, folder)
    print(f"points: {points}")
    print(f"tarvexhost: {median(ours):.3f} us per point (median of {runs}, solve only; "
          f"fastest {min(ours):.3f})")
    print(f"ngspice:    {median(theirs):.3f} us per point (total analysis time / points, "
          f"median of {runs}; fastest {min(theirs):.3f})")
    print(f"ratio:      {median(ours) / median(theirs):.3f} of the medians, "
          f"{min(ours) / min(theirs):.3f} of the fastest (target at most 0.25)")
    print(f"tarvexhost at {double_points} points: {double:.3f} us per point")


if __name__ == "__main__":
    main()
