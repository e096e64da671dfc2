#!/usr/bin/env python3
"""The workbench host as a user runs it: `run` refuses bad netlists with a
message naming the file and line and a non-zero exit (never a crash, though
the host traps overflow as a Pascal-built one does), every command refuses
arguments it does not know with its usage and status 2, `trace` writes the
Id(Vds) family (518 drain points for each of 21 gate voltages) as CSV and PNG
with the limits each point exceeds, and `trace --transfer` the Id(Vgs) curves
and their transconductance."""
import csv
import os
import zlib
import xml.etree.ElementTree as ET
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from wine_process import run_wine  # noqa: E402

BAD_NETLISTS = [
    # (netlist, expected message after "FILE:")
    ("t\nV1 1 0 5\nX1 1 0\n", "3: unknown card X1"),
    ("t\nV1 1 0 5\nM1 1 1 0 NOSUCH\n", "3: M1: unknown model NOSUCH"),
    ("t\nV1 1 0 5\nR1 1 0 4..7k\n", '3: "4..7k" is not a number'),
    ("t\nV1 1 0 5\nR1 1\n", "3: R1: expected two nodes and a value"),
    ("t\nV1 1 0 5\nR1 1 0 1k\nR2 2 3 1k\n", "4: node 2 is floating: no path to ground"),
    ("t\nV1 1 0 5\nR1 1 0 1k\n.dc V9 0 1 0.1\n", "0: .dc names V9, which is no voltage source"),
    # Values that overflow through their scale factor: refused, no trap.
    ("t\nV1 1 0 5\nR1 1 0 1e300t\n", '3: "1e300t" is out of range'),
    ("t\nV1 1 0 1e305meg\nR1 1 0 1k\n", '2: "1e305meg" is out of range'),
    ("t\n.temp 1e305meg\nV1 1 0 5\nR1 1 0 1k\n", '2: "1e305meg" is out of range'),
    ("t\nV1 1 0 5\nR1 1 0 1k\n.dc V1 0 1e305meg 1\n", '4: "1e305meg" is out of range'),
    ("t\nV1 1 0 5\nR1 1 0 1k\n.dc V1 -1e308 1e308 1e-300\n",
     "4: .dc: V1 takes too many points (at most 1000000)"),
    ("t\nV1 1 0 5\nR1 1 0 1k\n.dc V1 0 1 1e-9\n",
     "4: .dc: V1 takes too many points (at most 1000000)"),
    ("t\nV1 1 0 5\nV2 2 0 5\nR1 1 2 1k\n.dc V1 0 1 1e-5 V2 0 1 1e-5\n",
     "5: .dc: the two sweeps take too many points together (at most 1000000)"),
    # SPICE's conventions: the title line, scale factors and nothing else.
    ("V1 1 0 5\nX1 1 0\n", "2: unknown card X1"),
    ("t\nV1 1 0 5\nR1 1 0 0x10\n", '3: "0x10" is not a number'),
    ("t\nV1 1 0 5\nR1 1 0 inf\n", '3: "inf" is not a number'),
    ("t\nV1 1 0 5\nR1 1 0 1k\n.options reltol=1e-4\n",
     "4: .options: the host has no option reltol (it takes VNTOL and TEMP)"),
    # Ideal sources: what has no unique solution is refused, by name.
    ("t\nV1 1 0 5\nV2 1 0 3\nR1 1 0 1k\n", "3: V2 closes a loop of voltage sources with V1"),
    ("t\nV1 1 0 1\nV2 2 1 1\nV3 2 0 2\nR1 2 0 1\n",
     "4: V3 closes a loop of voltage sources with V1, V2"),
    ("t\nV1 1 1 5\nR1 1 0 1k\n", "2: V1 is shorted: both its ends are on node 1"),
    # Latin-1 is no UTF-8: refused, so that "n\xe9" and "n\xe8" stay two names.
    (b"t\nV1 n\xe9 0 5\nR1 n\xe8 0 1k\n",
     "2: byte 0xE9 in column 5 is not UTF-8 (save the netlist as UTF-8)"),
]

GOOD = "Resistor ladder test\nV1 1 0 5\nR1 1 2 1k\nR2 2 0 1k ; half\n.op\n.end\nX1 ignored\n"

# (arguments, with NET for a good netlist; expected text on standard error)
BAD_ARGUMENTS = [
    (["run", "NET", "--outt"], "host: run: unknown option --outt"),
    (["run", "NET", "--csv"], "host: run: option --csv needs a value"),
    (["run", "NET", "NET2"], "host: run: unexpected argument NET2"),
    (["run"], "host: run: no netlist given"),
    (["run", "NET", "--csv", "NET"], "is the netlist itself"),
    (["trace", "--steps", "abc"], "host: trace: --steps takes a whole number from 1 to"),
    (["trace", "--steps", "0"], "host: trace: --steps takes a whole number from 1 to"),
    (["trace", "--steps"], "host: trace: option --steps needs a value"),
    (["trace", "--outt", "x"], "host: trace: unknown option --outt"),
    (["list", "--all"], "host: list: unknown option --all"),
    (["print", "x"], "host: print: unexpected argument x"),
    (["info"], "host: info: "),
    (["place"], "host: place: "),
]


def host(exe, *args, cwd=None, env=None):
    return run_wine(exe, *args, cwd=cwd, env=dict(os.environ, **(env or {})))


def check_bad_netlists(exe, folder):
    failures = []
    for n, (text, expected) in enumerate(BAD_NETLISTS):
        path = os.path.join(folder, f"bad{n}.cir")
        with open(path, "wb") as f:
            f.write(text if isinstance(text, bytes) else text.encode())
        result = host(exe, "run", path)
        message = result.stderr.replace("\r", "")
        if result.returncode == 0:
            failures.append(f"{text!r}: exit code 0")
        if f"{path}:{expected}" not in message:
            failures.append(f"{text!r}: expected '{expected}', got {message!r}")
    return failures


def check_bad_arguments(exe, folder):
    net = os.path.join(folder, "good.cir")
    with open(net, "w") as f:
        f.write(GOOD)
    failures = []
    for args, expected in BAD_ARGUMENTS:
        args = [net if a == "NET" else a for a in args]
        result = host(exe, *args, cwd=folder)
        message = result.stderr.replace("\r", "")
        if result.returncode != 2:
            failures.append(f"{args}: exit code {result.returncode}, not 2")
        if expected not in message or "usage:" not in message:
            failures.append(f"{args}: expected '{expected}' and the usage, got {message!r}")
    with open(net) as f:
        if f.read() != GOOD:
            failures.append("the netlist was written over")
    return failures


def check_op_csv(exe, folder):
    """A netlist with only .op writes its CSV too, and says where."""
    net, out = os.path.join(folder, "op.cir"), os.path.join(folder, "op.csv")
    with open(net, "w") as f:
        f.write(GOOD)
    result = host(exe, "run", net, "--csv", out)
    if result.returncode != 0 or not os.path.exists(out):
        return [f".op --csv: exit {result.returncode}, {result.stderr!r}"]
    failures = []
    with open(out, newline="") as f:
        rows = list(csv.reader(f))
    if rows[0] != ["v(1)", "v(2)", "i(V1)", "destruction"] or len(rows) != 2:
        failures.append(f".op CSV {rows}")
    if f"wrote {out}" not in result.stdout:
        failures.append(f".op --csv does not say where it wrote: {result.stdout!r}")
    return failures


# (netlist, expected CSV row by column): sources are ideal, no hidden
# resistance shows, and the CSV holds every value to the last bit.
IDEAL_SOURCES = [
    ("t\nVdd vdd 0 100\nR1 vdd 0 1k\n.op\n", {"v(vdd)": 100.0, "i(Vdd)": -0.1}),
    ("t\nV1 1 0 1\nR1 1 0 1mil\n.op\n", {"v(1)": 1.0, "i(V1)": -1 / 25.4e-6}),
    ("t\nV1 1 0 1\nR1 1 0 1e-300\n.op\n", {"v(1)": 1.0, "i(V1)": -1e300}),
    ("t\nV1 1 0 5\nV2 2 1 3\nR1 2 0 1k\n.op\n",
     {"v(1)": 5.0, "v(2)": 8.0, "i(V1)": -8e-3, "i(V2)": -8e-3}),
    ("t\nV1 1 0 1\nR1 1 2 101010101.01\nR2 2 0 1\n.op\n",
     {"v(1)": 1.0, "i(V1)": -1 / 101010102.01}),
]


def check_ideal_sources(exe, folder):
    failures = []
    for n, (text, expected) in enumerate(IDEAL_SOURCES):
        net, out = os.path.join(folder, f"ideal{n}.cir"), os.path.join(folder, f"ideal{n}.csv")
        with open(net, "w") as f:
            f.write(text)
        result = host(exe, "run", net, "--csv", out)
        if result.returncode != 0:
            failures.append(f"{text!r}: exit {result.returncode}, {result.stderr!r}")
            continue
        if "101010101.01" in text and "i(V1) = -9.8999999 nA" not in result.stdout:
            failures.append(f"9.9 nA on the terminal: {result.stdout!r}")
        with open(out, newline="") as f:
            header, row = list(csv.reader(f))
        values = {c: float(v) for c, v in zip(header, row) if c != "destruction"}
        for column, value in expected.items():
            if abs(values[column] - value) > 1e-15 * abs(value):
                failures.append(f"{text!r}: {column} = {values[column]!r}, not {value!r}")
    return failures


# 81 V and 10 V on TVN10 (60 V, 0.5 A, 1 W, 150 C at most; 150 K/W, field 15).
OVERDRIVEN = "power test\nVd d 0 81\nVg g 0 10\nM1 d g 0 TVN10\n.op\n"


def check_destruction_and_self_heating(exe, folder):
    """`run` commits each point as the tracer does: the plugin's destruction
    messages reach the user, in the language TARVEX_LANG names (an unknown
    code is reported); the operating point is electro-thermal, settled where
    the temperature is the ambient plus the power times the thermal
    resistance, and --isothermal gives the one without self-heating."""
    net, out = os.path.join(folder, "hot.cir"), os.path.join(folder, "hot.csv")
    with open(net, "w") as f:
        f.write(OVERDRIVEN)
    failures = []
    hot = host(exe, "run", net, "--csv", out)
    with open(out, newline="") as f:
        header, row = list(csv.reader(f))
    values = dict(zip(header, row))
    rise = float(values["temp(M1)"]) - 27
    power = 81 * float(values["id(M1)"])  # the series resistances take a little of it
    if hot.returncode != 0 or not 0.999 * 150 * power < rise <= 150 * power:
        failures.append(f"self-heating: {rise} K over the ambient at {power} W: {hot.stderr!r}")
    for kind in ("(P)", "(V)", "(Tp)"):
        if f"M1: MOS Mos2 was destroyed {kind}" not in hot.stdout or kind not in values["destruction"]:
            failures.append(f"no {kind} message: {hot.stdout!r}, {values['destruction']!r}")
    cold = host(exe, "run", net, "--isothermal")
    id_cold = [line for line in cold.stdout.splitlines() if line.startswith("id(M1) = ")]
    if "temp(M1)" in cold.stdout or not id_cold or id_cold[0] in hot.stdout:
        failures.append(f"--isothermal: {cold.stdout!r}")
    french = host(exe, "run", net, env={"TARVEX_LANG": "12"})
    if "M1: Le MOS Mos2 a été détruit (P) " not in french.stdout:
        failures.append(f"TARVEX_LANG=12: {french.stdout!r}")
    for code in ("99", "abc"):
        unknown = host(exe, "run", net, env={"TARVEX_LANG": code})
        if (f"host: TARVEX_LANG={code} is no language code of the plugin's" not in unknown.stderr
                or "was destroyed (P)" not in unknown.stdout):
            failures.append(f"TARVEX_LANG={code}: {unknown.stderr!r}")
    return failures


def png_pixels(path):
    """The RGBA pixels of an 8-bit RGBA PNG, row by row."""
    with open(path, "rb") as f:
        data = f.read()
    at, idat = 8, b""
    while at < len(data):
        n = int.from_bytes(data[at:at + 4], "big")
        kind = data[at + 4:at + 8]
        if kind == b"IHDR":
            depth, colour = data[at + 16], data[at + 17]
            width = int.from_bytes(data[at + 8:at + 12], "big")
            height = int.from_bytes(data[at + 12:at + 16], "big")
            if (depth, colour) != (8, 6):
                raise ValueError(f"not 8-bit RGBA: depth {depth}, colour type {colour}")
        elif kind == b"IDAT":
            idat += data[at + 8:at + 8 + n]
        at += 12 + n
    raw, stride, rows, previous = zlib.decompress(idat), width * 4, [], bytes(width * 4)
    for y in range(height):
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        kind = raw[y * (stride + 1)]
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b, c = previous[x], previous[x - 4] if x >= 4 else 0
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            predictor = [0, a, b, (a + b) // 2,
                         a if pa <= pb and pa <= pc else b if pb <= pc else c][kind]
            line[x] = (line[x] + predictor) & 0xFF
        rows.append([tuple(line[x:x + 4]) for x in range(0, stride, 4)])
        previous = bytes(line)
    return rows


def check_place_png(exe, folder):
    """`place --png` writes the symbol with its magenta background transparent."""
    out = os.path.join(folder, "symbol.png")
    result = host(exe, "place", "TVN10", "--png", out)
    if result.returncode != 0:
        return [f"place --png: exit {result.returncode}, {result.stderr!r}"]
    pixels = [p for row in png_pixels(out) for p in row]
    clear = sum(1 for p in pixels if p[3] == 0)
    black = sum(1 for p in pixels if p == (0, 0, 0, 255))
    magenta = sum(1 for p in pixels if p[:3] == (255, 0, 255) and p[3] != 0)
    if clear < len(pixels) // 2 or black == 0 or magenta != 0 or pixels[0] != (255, 0, 0, 255):
        return [f"symbol: {clear} transparent, {black} black, {magenta} magenta pixels, "
                f"corner {pixels[0]}"]
    return []


def check_list_of_bad_database(exe, folder):
    """`list` on a missing or malformed database fails, and says so once."""
    failures = []
    for name, content in (("malformed", "<x"), ("missing", None)):
        db = os.path.join(folder, name)
        os.makedirs(db, exist_ok=True)
        if content is not None:
            with open(os.path.join(db, "DBMos.xml"), "w") as f:
                f.write(content)
        else:
            db = os.path.join(db, "absent")
        result = host(exe, "list", env={"TARVEX_DB_DIR": "Z:" + db})
        reports = result.stderr.count("database message:")
        if result.returncode != 1 or reports != 1:
            failures.append(f"list on a {name} database: exit {result.returncode}, "
                            f"{reports} messages: {result.stderr!r}")
    return failures


def bundled_database():
    folder = os.path.dirname(os.path.abspath(__file__))
    while not os.path.exists(os.path.join(folder, "data", "DBMos.xml")):
        folder = os.path.dirname(folder)
    return os.path.join(folder, "data", "DBMos.xml")


BUNDLED = bundled_database()


def check_trace_every_model(exe, folder):
    """`trace` works for every bundled model, with or without a bulk pin, and
    its summary names the threshold it prints: a P channel's Vsg, with the
    Vt of the sign that the info text shows."""
    failures = []
    names = [m.find("name").text for m in ET.parse(BUNDLED).getroot().iter("model")]
    for name in names:
        out = os.path.join(folder, "every", name)
        result = host(exe, "trace", name, "--out", out, "--steps", "8")
        first = result.stdout.splitlines()[0] if result.stdout else ""
        if result.returncode != 0 or not os.path.exists(os.path.join(out, "trace.csv")):
            failures.append(f"trace {name}: exit {result.returncode}, {result.stderr!r}")
        elif "P channel" in first:
            info = host(exe, "info", name).stdout
            vt = info.split("Vt=")[1].split("V;")[0]
            same_sign = ("(Vt = -" in first) == vt.startswith("-")
            if ", threshold Vsg = " not in first or not same_sign:
                failures.append(f"{name}: summary {first!r}, info {info!r}")
        elif ", threshold Vgs = Vt0 = " not in first:
            failures.append(f"{name}: summary {first!r}")
    return failures


def check_trace_of_unusable_fields(exe, folder):
    """A record field the trace computes with that holds nan (which the
    database allows) is named, and nothing traps."""
    failures = []
    for field, text in (("1", "nan"), ("22", "inf"), ("6", "-inf")):
        db = os.path.join(folder, f"field{field}")
        os.makedirs(db, exist_ok=True)
        tree = ET.parse(BUNDLED)
        first = next(tree.getroot().iter("model"))
        next(f for f in first.iter("field") if f.get("n") == field).text = text
        tree.write(os.path.join(db, "DBMos.xml"), encoding="UTF-8", xml_declaration=True)
        result = host(exe, "trace", "--out", db, env={"TARVEX_DB_DIR": "Z:" + db})
        expected = f"in its record of DBMos.xml, field {field} is {text}"
        if result.returncode != 1 or expected not in result.stderr:
            failures.append(f"field {field} = {text}: exit {result.returncode}, {result.stderr!r}")
    return failures


def check_trace(exe, folder):
    result = host(exe, "trace", "--out", folder)
    if result.returncode != 0:
        return [f"trace failed: {result.stdout}{result.stderr}"]
    failures = []
    with open(os.path.join(folder, "trace.csv"), newline="") as f:
        rows = list(csv.reader(f))
    if rows[0] != ["Vds", "Vgs", "Id", "limit"]:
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
    return failures + check_limit_column(rows, first_model_limits())


def first_model_limits():
    """Current, drain-voltage, power and gate limits of the database's first model."""
    model = ET.parse("DBMos.xml").getroot().find("model")
    fields = {int(f.get("n")): float(f.text) for f in model.findall("field")}
    return [fields.get(n, 0.0) for n in (12, 13, 14, 25)]


def expected_limit(vds, vgs, i, limits):
    current, voltage, power, gate = limits
    names = []
    if power and abs(vds * i) > power:
        names.append("power")
    if current and abs(i) > current:
        names.append("current")
    if (voltage and abs(vds) > voltage) or (gate and abs(vgs) > gate):
        names.append("voltage")
    return "+".join(names)


def check_limit_column(rows, limits):
    header = rows[0]
    at = {name: header.index(name) for name in header}
    vds, vgs = header[0], header[1]
    seen = set()
    for row in rows[1:]:
        want = expected_limit(float(row[at[vds]]), float(row[at[vgs]]), float(row[at["Id"]]),
                              limits)
        if row[at["limit"]] != want:
            return [f"{vds}={row[0]} {vgs}={row[1]}: limit '{row[at['limit']]}', not '{want}'"]
        seen.add(want)
    if not {"", "power", "power+current"} <= seen:
        return [f"the limits seen are only {sorted(seen)}"]
    return []


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.reader(f))


def check_transfer(exe, folder):
    failures = []
    trace = read_csv(os.path.join(folder, "trace.csv"))
    gates = sorted({float(row[1]) for row in trace[1:]})
    result = host(exe, "trace", "--transfer", "--out", folder)
    if result.returncode != 0:
        return [f"trace --transfer failed: {result.stdout}{result.stderr}"]
    rows = read_csv(os.path.join(folder, "transfer.csv"))
    if rows[0] != ["Vds", "Vgs", "Id", "gm", "limit"]:
        return [f"transfer CSV header {rows[0]}"]
    limits = first_model_limits()
    drains = sorted({float(row[0]) for row in rows[1:]})
    want = [f * limits[1] for f in (0.1, 0.25, 0.5, 0.75, 1.0)]
    if len(drains) != 5 or any(abs(a - b) > 1e-9 for a, b in zip(drains, want)):
        failures.append(f"drain voltages {drains}, not {want}")
    for vd in drains:
        curve = [[float(x) for x in row[1:4]] for row in rows[1:] if float(row[0]) == vd]
        vg = [c[0] for c in curve]
        if len(curve) != 518 or abs(vg[0] - gates[0]) > 1e-9 or abs(vg[-1] - gates[-1]) > 1e-6:
            failures.append(f"Vds={vd}: {len(curve)} points from {vg[0]} to {vg[-1]} V, not 518 "
                            f"over the family's gate range {gates[0]} to {gates[-1]} V")
            continue
        # The transconductance integrates back to the current's rise.
        rise = sum((b[0] - a[0]) * (a[2] + b[2]) / 2 for a, b in zip(curve, curve[1:]))
        if abs(rise - (curve[-1][1] - curve[0][1])) > 0.01 * abs(curve[-1][1]):
            failures.append(f"Vds={vd}: gm integrates to {rise} A, Id rises by "
                            f"{curve[-1][1] - curve[0][1]} A")
    # At the full drain voltage the top of the transfer curve is the family's last point.
    family_top = float(trace[-1][2])
    transfer_top = float(rows[-1][2])
    if abs(family_top - transfer_top) > 1e-6 * abs(family_top):
        failures.append(f"Id at the top gate and drain voltages: {transfer_top} A in the transfer "
                        f"curves, {family_top} A in the family")
    failures += check_limit_column(rows, limits)

    result = host(exe, "trace", "TVP10", "--transfer", "--vds", "1,2.5", "--out", folder)
    rows = read_csv(os.path.join(folder, "transfer.csv"))
    if result.returncode != 0 or rows[0][:3] != ["Vsd", "Vsg", "Id"]:
        failures.append(f"P-channel transfer: exit {result.returncode}, header {rows[0]}")
    elif sorted({float(row[0]) for row in rows[1:]}) != [1.0, 2.5]:
        failures.append("--vds 1,2.5 did not give the curves at 1 and 2.5 V")
    elif float(rows[-1][2]) <= 0:
        failures.append("P-channel drain current not counted out of the drain")
    bad = host(exe, "trace", "--transfer", "--vds", "1,x")
    if bad.returncode == 0 or "--vds 1,x" not in bad.stderr:
        failures.append(f"--vds 1,x: exit {bad.returncode}, {bad.stderr!r}")
    return failures


def chain(n):
    lines = [f"chain of {n} resistors", "V1 n0 0 10"]
    for k in range(n):
        lines.append(f"R{k} n{k} {'n%d' % (k + 1) if k < n - 1 else '0'} 1k")
    return "\n".join(lines + [".op", ".end"]) + "\n"


def check_large_circuits(exe, folder):
    """A chain of 5,000 resistors divides its 10 V evenly; one of more branches
    than the element records can number is refused by name."""
    failures = []
    path = os.path.join(folder, "chain.cir")
    with open(path, "w") as f:
        f.write(chain(5000))
    table = os.path.join(folder, "chain.csv")
    result = host(exe, "run", path, "--csv", table)
    if result.returncode != 0:
        return [f"chain of 5000: exit {result.returncode}, {result.stderr[-300:]!r}"]
    with open(table, newline="") as f:
        header, row = list(csv.reader(f))[:2]
    values = dict(zip(header, row))
    for node in (1, 2500, 4999):
        want = 10.0 * (5000 - node) / 5000
        got = float(values.get(f"v(n{node})", "nan"))
        if not abs(got - want) <= 1e-7 * want:
            failures.append(f"chain of 5000: v(n{node}) = {got}, not {want}")
    with open(path, "w") as f:
        f.write(chain(33000))
    result = host(exe, "run", path)
    if result.returncode == 0 or "more than 32768 branches" not in result.stderr:
        failures.append(f"chain of 33000: exit {result.returncode}, {result.stderr[-300:]!r}")
    return failures


def check_out_of_memory(exe, folder):
    """A deck too large for memory (sparse files) is refused at once, by run
    and by montecarlo: with the size that did not fit, or as larger than the
    address space."""
    failures = []
    path = os.path.join(folder, "huge.cir")
    # 1.5 GB does not fit; 5 GB is more than a 32-bit size can even say.
    for size, message in ((1536 << 20, "host: out of memory: 1610612737 bytes more did not fit"),
                          (5 << 30, "host: out of memory: more than the address space holds")):
        with open(path, "wb") as f:
            f.truncate(size)
        for command in ("run", "montecarlo"):
            result = host(exe, command, path)
            if (result.returncode != 1 or message not in result.stderr or
                    "bad_alloc" in result.stderr):
                failures.append(f"{command} of {size} bytes: exit {result.returncode}, "
                                f"{result.stderr[-300:]!r}")
        os.remove(path)
    return failures


def main():
    exe = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        failures = (check_bad_netlists(exe, folder) + check_bad_arguments(exe, folder) +
                    check_op_csv(exe, folder) + check_ideal_sources(exe, folder) +
                    check_destruction_and_self_heating(exe, folder) +
                    check_list_of_bad_database(exe, folder) + check_place_png(exe, folder) +
                    check_trace(exe, folder) + check_trace_every_model(exe, folder) +
                    check_trace_of_unusable_fields(exe, folder) + check_transfer(exe, folder) +
                    check_large_circuits(exe, folder) + check_out_of_memory(exe, folder))
    for line in failures:
        print(line)
    checks = len(BAD_NETLISTS) + len(BAD_ARGUMENTS) + len(IDEAL_SOURCES) + 9
    print(f"{checks - len(failures)} passed, {len(failures)} failed" if failures else
          f"{checks} passed, 0 failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
