#!/usr/bin/env python3
"""Times the main job's sweep (the Id(Vds) family of the default model,
about 10,000 points) inside the workbench host, solve time only, and the
same sweep in ngspice (its own "Total analysis time" with .options acct),
and prints both and their ratio; then the host at twice the points, to show
the cost per point stays flat. Run from the repository after a build:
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


def host_time(exe, steps, folder, runs=5):
    times, points = [], 0
    for _ in range(runs):
        text = host(exe, "trace", "--timing", "--steps", str(steps), "--out", folder)
        times.append(float(re.search(r"solve time: ([0-9.]+) us per point", text).group(1)))
        points = int(re.search(r"(\d+) points written", text).group(1))
    times.sort()
    return times[len(times) // 2], points


def ngspice_time(exe, folder, runs=5):
    deck = host(exe, "trace", "--spice").replace(".options", ".options acct", 1)
    # Batch mode runs nothing without a .print card; a control block runs the
    # sweep and prints the statistics.
    deck = deck.rstrip().removesuffix(".end") + ".control\nrun\nrusage everything\n.endc\n.end\n"
    path = os.path.join(folder, "trace.cir")
    with open(path, "w") as f:
        f.write(deck)
    times = []
    for _ in range(runs):
        out = subprocess.run(["ngspice", "-b", path], capture_output=True, text=True, timeout=600)
        match = re.search(r"Total analysis time \(seconds\) = ([0-9.eE+-]+)", out.stdout + out.stderr)
        if not match:
            sys.exit("ngspice printed no analysis time:\n" + out.stdout + out.stderr)
        times.append(float(match.group(1)))
    times.sort()
    return times[len(times) // 2]


def main():
    exe = sys.argv[1] if len(sys.argv) > 1 else "build/bin/tarvexhost.exe"
    with tempfile.TemporaryDirectory() as folder:
        ours, points = host_time(exe, 517, folder)
        theirs = ngspice_time(exe, folder) * 1e6 / points
        double, double_points = host_time(exe, 1034, folder)
    print(f"points: {points}")
    print(f"tarvexhost: {ours:.3f} us per point (median of 5, solve only)")
    print(f"ngspice:    {theirs:.3f} us per point (total analysis time / points, median of 5)")
    print(f"ratio:      {ours / theirs:.3f} (target at most 0.5)")
    print(f"tarvexhost at {double_points} points: {double:.3f} us per point")


if __name__ == "__main__":
    main()
