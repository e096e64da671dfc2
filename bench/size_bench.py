#!/usr/bin/env python3
"""How `run` grows with the circuit: a chain of N resistors from a 10 V source
to the ground, solved for its operating point, N from 1,000 to 32,000 (the
element records number at most 32,768 branches). Prints what `run --timing`
reports (the time to read the netlist, to build the circuit, to solve it, the
whole command less Wine's start, and the peak memory of the process), the
fastest of three runs, and the growth from one size to the next: linear growth
doubles the figures with N, quadratic growth would quadruple them. Checks the
last node's voltage at every size. Run from the repository after a build:
    python3 bench/size_bench.py [build/bin/tarvexhost.exe]"""
import os
import re
import subprocess
import sys
import tempfile

SIZES = [1000, 2000, 4000, 8000, 16000, 32000]
REPEATS = 3
TIMING = re.compile(r"timing: parse ([0-9.]+) s, build ([0-9.]+) s, solve ([0-9.]+) s, "
                    r"all ([0-9.]+) s; peak memory (\d+) MB")


def chain(n):
    lines = [f"chain of {n} resistors", "V1 n0 0 10"]
    for k in range(n):
        lines.append(f"R{k} n{k} {'n%d' % (k + 1) if k < n - 1 else '0'} 1k")
    return "\n".join(lines + [".op", ".end"]) + "\n"


def measure(exe, path, n):
    """The fastest run's figures: parse, build, solve, all (s), peak memory (MB)."""
    best = None
    env = dict(os.environ, WINEDEBUG="-all")
    for _ in range(REPEATS):
        table = path + ".csv"
        out = subprocess.run(["wine", exe, "run", path, "--timing", "--csv", table], env=env,
                             capture_output=True, text=True, timeout=900,
                             stdin=subprocess.DEVNULL)
        if out.returncode != 0:
            sys.exit(f"run failed at N = {n}:\n{out.stdout[-2000:]}{out.stderr[-2000:]}")
        want = 10.0 / n  # the last resistor's share of the 10 V
        with open(table) as f:
            header, row = (line.strip().split(",") for line in f.readlines()[:2])
        last = float(dict(zip(header, row))[f"v(n{n - 1})"])
        if abs(last - want) > 1e-7 * want:
            sys.exit(f"N = {n}: v(n{n - 1}) is {last}, not {want}")
        figures = [float(x) for x in TIMING.search(out.stderr).groups()]
        if best is None or figures[3] < best[3]:
            best = figures
    return best


def main():
    exe = sys.argv[1] if len(sys.argv) > 1 else "build/bin/tarvexhost.exe"
    print(f"{'N':>6} {'parse':>7} {'build':>7} {'solve':>7} {'all (s)':>8} {'memory (MB)':>12}"
          f" {'all x':>6} {'solve x':>8} {'memory x':>9} {'N x':>4}")
    with tempfile.TemporaryDirectory() as folder:
        base = None
        last = None
        for n in SIZES:
            path = os.path.join(folder, f"chain{n}.cir")
            with open(path, "w") as f:
                f.write(chain(n))
            parse, build, solve, whole, memory = measure(exe, path, n)
            if base is None:
                # The memory the host holds before any circuit, from a chain of 10.
                small = os.path.join(folder, "chain10.cir")
                with open(small, "w") as f:
                    f.write(chain(10))
                base = measure(exe, small, 10)[4]
            grown = memory - base
            line = (f"{n:6d} {parse:7.3f} {build:7.3f} {solve:7.3f} {whole:8.3f} "
                    f"{grown:12.0f}")
            if last:
                line += (f" {whole / last[1]:6.2f} {solve / max(last[2], 1e-3):8.2f} "
                         f"{grown / max(last[3], 1):9.2f} {n / last[0]:4.1f}")
            print(line)
            last = (n, whole, solve, grown)
    print(f"(memory less the {base:.0f} MB the host holds for a chain of 10)")


if __name__ == "__main__":
    main()
