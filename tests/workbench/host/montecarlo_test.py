#!/usr/bin/env python3
"""`montecarlo` as a user runs it, on the sample of two resistor-loaded stages
with 10 % on every tolerance of both transistors:

- the scatter factors each run reports lie in [0.9, 1.1) and follow the uniform
  law there: the mean and the spread about the centre of every factor, the
  distribution of all of them together, and no correlation between the two
  transistors (set up one right after the other, they must not scatter alike).
  Every check bounds its false-failure probability by 1e-8 with an inequality
  that holds for any sample size (Bernstein's, Massart's form of the
  Dvoretzky-Kiefer-Wolfowitz), so that all of them together fail a correct
  program less than once in a million runs;
- the printed mean and deviation are those of the CSV's runs;
- with every tolerance 0, every run gives the nominal results exactly, for the
  operating point and for a sweep."""
import csv
import math
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from wine_process import run_wine  # noqa: E402

RUNS = 400
DELTA = 1e-8  # false-failure probability allowed to each check
TOLERANCE = 0.10


def host(exe, *args):
    return run_wine(exe, *args, timeout=600)


def bernstein_bound(n, variance, b):
    """epsilon with P(|mean - mu| >= epsilon) <= DELTA for n samples of a variable
    within b of its mean mu with the given variance:
    P <= 2 exp(-n e^2 / (2 variance + 2 b e / 3))."""
    L = math.log(2 / DELTA)
    # n e^2 - (2 b L / 3) e - 2 variance L = 0
    p = 2 * b * L / 3
    return (p + math.sqrt(p * p + 8 * n * variance * L)) / (2 * n)


def dkw_bound(n):
    """epsilon with P(sup |F_n - F| > epsilon) <= DELTA (Massart)."""
    return math.sqrt(math.log(2 / DELTA) / (2 * n))


def read_runs(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    return rows[0], rows[1:]


def check_factors(header, rows):
    failures = []
    names = [h for h in header if h.startswith("M")]
    runs = [r for r in rows if r[0] != "0"]
    if len(runs) != RUNS or len(names) != 10:
        return [f"{len(runs)} runs and factor columns {names}"]
    # x = (F - (1 - t)) / (2 t) is uniform on [0, 1) under the law.
    x = {}
    for name in names:
        k = header.index(name)
        factors = [float(r[k]) for r in runs]
        low, high = min(factors), max(factors)
        if low < 1 - TOLERANCE - 1e-12 or high >= 1 + TOLERANCE + 1e-12:
            failures.append(f"{name}: factors from {low} to {high}, outside [0.9, 1.1)")
        x[name] = [(f - (1 - TOLERANCE)) / (2 * TOLERANCE) for f in factors]
    n = RUNS
    mean_bound = bernstein_bound(n, 1 / 12, 1 / 2)
    spread_bound = bernstein_bound(n, 1 / 80 - 1 / 144, 1 / 4 - 1 / 12)
    for name, values in x.items():
        mean = sum(values) / n
        if abs(mean - 0.5) >= mean_bound:
            failures.append(f"{name}: mean {mean} of the uniform variable, not 0.5 +- {mean_bound}")
        spread = sum((v - 0.5) ** 2 for v in values) / n
        if abs(spread - 1 / 12) >= spread_bound:
            failures.append(f"{name}: mean square deviation {spread}, not 1/12 +- {spread_bound}")
    pooled = sorted(v for values in x.values() for v in values)
    m = len(pooled)
    distance = max(max((k + 1) / m - v, v - k / m) for k, v in enumerate(pooled))
    if distance > dkw_bound(m):
        failures.append(f"all factors: distance {distance} from the uniform law, "
                        f"more than {dkw_bound(m)}")
    correlation_bound = bernstein_bound(n, 1 / 144, 1 / 4)
    for slot in ("Vx", "Vt", "Cox", "l", "L"):
        a, b = x["M1." + slot], x["M2." + slot]
        same = sum(1 for p, q in zip(a, b) if p == q)
        product = sum((p - 0.5) * (q - 0.5) for p, q in zip(a, b)) / n
        if same or abs(product) >= correlation_bound:
            failures.append(f"{slot}: M1 and M2 scatter alike ({same} equal factors, "
                            f"mean product {product}, bound {correlation_bound})")
    return failures


def check_summary(output, header, rows):
    """The printed mean and sample deviation of v(d1) are the CSV's."""
    k = header.index("v(d1)")
    values = [float(r[k]) for r in rows if r[0] != "0"]
    mean = sum(values) / len(values)
    deviation = math.sqrt(sum((v - mean) ** 2 for v in values) / (len(values) - 1))
    line = next((l for l in output.splitlines() if l.startswith("v(d1) ")), "")
    printed = [float(v) for v in line.split()[1:6]] if line else []
    if len(printed) != 5 or abs(printed[1] - mean) > 1e-8 * abs(mean) or \
            abs(printed[2] - deviation) > 1e-6 * deviation:
        return [f"printed {line!r}, the CSV gives mean {mean}, deviation {deviation}"]
    return []


def check_zero_tolerances(exe, folder, sample):
    failures = []
    with open(sample) as f:
        text = f.read().replace(";10;10;10;10;10;", ";0;0;0;0;0;")
    for name, analysis in (("op", ".op"), ("dc", ".dc Vin 0 6 0.25")):
        path = os.path.join(folder, f"zero_{name}.cir")
        with open(path, "w") as f:
            f.write(text.replace(".op", analysis))
        table = os.path.join(folder, f"zero_{name}.csv")
        result = host(exe, "montecarlo", path, "--runs", "12", "--csv", table)
        if result.returncode != 0:
            failures.append(f"0 %, {name}: {result.stdout}{result.stderr}")
            continue
        header, rows = read_runs(table)
        runs = {}
        for r in rows:
            runs.setdefault(r[0], []).append(r[1:])
        if len(runs) != 13 or any(v != runs["0"] for v in runs.values()):
            failures.append(f"0 %, {name}: the runs differ from the nominal results")
        deviations = [l.split()[-3] for l in result.stdout.splitlines()
                      if l.startswith(("v(", "i(", "id("))]
        if not deviations or any(float(d) != 0 for d in deviations):
            failures.append(f"0 %, {name}: deviations {deviations}")
    return failures


def main():
    exe, sample = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        table, picture = os.path.join(folder, "runs.csv"), os.path.join(folder, "runs.png")
        result = host(exe, "montecarlo", sample, "--runs", str(RUNS), "--csv", table,
                      "--png", picture)
        if result.returncode != 0:
            print(f"montecarlo failed: {result.stdout}{result.stderr}")
            return 1
        header, rows = read_runs(table)
        failures = check_factors(header, rows) + check_summary(result.stdout, header, rows)
        with open(picture, "rb") as f:
            if f.read(8) != b"\x89PNG\r\n\x1a\n":
                failures.append("the picture is no PNG")
        failures += check_zero_tolerances(exe, folder, sample)
        bad = host(exe, "montecarlo", sample, "--runs", "0")
        if bad.returncode != 2 or "usage" not in bad.stderr:
            failures.append(f"--runs 0: exit {bad.returncode}")
    for line in failures:
        print(line)
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
