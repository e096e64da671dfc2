#!/usr/bin/env python3
"""Reference values for the device tests, worked out independently of the
plugin's code with mpmath at 200 bits.

The solver's precision profile is emulated where it changes results beyond
1e-15: k and q are the 32-bit floats nearest 1.38e-23 and 1.6e-19, the
absolute temperature and the bulk potential are rounded to 32 bits, and the
80-bit constants (273.15, 1e-19, 0.145, 0.045, 2.6, 2.3, eps0) take their
80-bit values. Everything else is exact; the plugin's 80-bit intermediate
roundings stay far below the tests' tolerance. The script checks that no
32-bit rounding lies near a tie, where the plugin could round the other way.
Inputs are the exact values of the doubles the tests write.

Run: python3 tests/plugin/device/reference_values.py
"""
from mpmath import mp, mpf, log, sqrt, pi, frexp, ldexp, nint, nstr

mp.prec = 200


def round_bits(x, bits):
    """x rounded to a binary mantissa of `bits` bits, ties to even."""
    x = mpf(x)
    if x == 0:
        return x
    m, e = frexp(x)  # 0.5 <= |m| < 1
    scaled = m * 2**bits
    r = nint(scaled)
    # How close to a tie: |frac - 0.5| relative.
    frac = abs(scaled - mp.floor(scaled) - mpf(0.5))
    if frac < mpf(2) ** -20:
        raise SystemExit(f"value {x} lies near a {bits}-bit tie")
    return ldexp(r, e - bits)


def r64(x):  # 80-bit extended: 64-bit mantissa
    return round_bits(x, 64)


def r24(x):  # 32-bit float
    return round_bits(x, 24)


K32 = r24(mpf("1.38e-23"))
Q32 = r24(mpf("1.6e-19"))
C273 = r64(mpf("273.15"))
C1E19 = r64(mpf("1e-19"))
MU_N = r64(mpf("0.145"))
MU_P = r64(mpf("0.045"))
EXP_N = r64(mpf("2.6"))
EXP_P = r64(mpf("2.3"))
EPS0 = r64(mpf(1) / mpf(10) ** 9 / (36 * pi))
CMIN = r64(mpf("1.6e-19")) / 16  # the 80-bit 1.6e-19 divided by 16


class Model:
    def __init__(self, **kw):
        self.channel = 1.0
        self.Na = 1e22
        self.Wi = 1.792
        self.l = 1e-5
        self.L = 2e-6
        self.EpsR = 11.7
        self.Cox = 6.9e-4
        self.Wm = 6.56
        self.Xs = 6.48
        self.Nox = 1e14
        self.Ni = 1.45e16
        self.Vx = 50.0
        self.scatter = 1.0
        self.__dict__.update(kw)


def relations(m, celsius):
    f = lambda v: mpf(v)  # exact value of a double
    tk = r24(r64(f(celsius) + C273))
    ut = r24(log(f(m.Na) / f(m.Ni)) * (K32 * tk / Q32))
    ws = f(m.Wi) / 2 + f(m.Xs) + Q32 * ut
    vfb = (f(m.Wm) - ws) * C1E19 / Q32 - Q32 * f(m.Nox) / f(m.Cox)
    gamma = sqrt(EPS0 * f(m.EpsR) * 2 * Q32 * f(m.Na)) / f(m.Cox)
    vt0 = gamma * sqrt(2 * ut) + (2 * ut + vfb)
    if m.channel == 1.0:
        mu = MU_N * (300 / tk) ** EXP_N
    else:
        mu = MU_P * (300 / tk) ** EXP_P
    return dict(tk=tk, ut=ut, gamma=gamma, vt0=vt0, mu=mu)


def threshold(m, r, v3):
    vt = r["vt0"]
    if v3 > 0:
        vt = vt + r["gamma"] * (sqrt(2 * r["ut"] + mpf(v3)) - sqrt(2 * r["ut"]))
    return vt * mpf(m.scatter)


def drain_current(m, celsius, v1, v2, v3, modulate=True):
    r = relations(m, celsius)
    vt = threshold(m, r, v3)
    v1, v2 = mpf(v1), mpf(v2)
    if vt > v2:
        return mpf(0), vt
    vov = v2 - vt
    beta = r["mu"] * (mpf(m.l) / mpf(m.L)) * mpf(m.Cox)
    if vov > v1:
        return beta * (vov - v1 / 2) * v1, vt
    iq = beta * vov * vov / 2
    if modulate:
        iq = iq * (1 + (v1 - vov) / mpf(m.Vx))
    return iq, vt


def capacitance(m, celsius, kind, v1, v2, v3, v4, initial=0):
    r = relations(m, celsius)
    vt = threshold(m, r, v3)
    ut = r["ut"]
    c0 = mpf(m.Cox) * mpf(m.l) / mpf(m.L)
    vov = mpf(v2) - vt
    v1, v3, v4 = mpf(v1), mpf(v3), mpf(v4)
    c = initial
    if 0 < vov <= v1:
        c = {1: CMIN, 2: mpf(1.5) * c0, 3: CMIN}.get(kind, initial)
    elif vov > 0 and vov > v1:
        s = vov + v3
        c = {1: mpf(1.5) * c0 * (1 - (s / (2 * s - v4)) ** 2),
             2: mpf(1.5) * c0 * (1 - ((s - v4) / (2 * s - v4)) ** 2),
             3: CMIN}.get(kind, initial)
    elif vov <= -2 * ut:
        c = {1: CMIN, 2: CMIN, 3: c0}.get(kind, initial)
    elif vov <= -ut:
        c = {1: CMIN, 2: CMIN, 3: -c0 * vov / (2 * ut)}.get(kind, initial)
    elif vov <= 0:
        c = {1: CMIN, 2: mpf(1.5) * c0 * (1 + vov / ut), 3: -c0 * vov / (2 * ut)}.get(kind, initial)
    return c, vov, ut


def editor_quantities(Na, Ni, Wi, Xs, Wm, Nox, Eox, d, EpsR, l, L, channel):
    """The editor's profile: 80-bit constants, TK = 298.15, nothing rounded."""
    k, q, tk = r64(mpf("1.38e-23")), r64(mpf("1.6e-19")), r64(mpf("298.15"))
    f = mpf
    ut = log(f(Na) / f(Ni)) * (k * tk / q)
    cox = f(Eox) / f(d)
    ws = f(Wi) / 2 + f(Xs) + q * ut
    vfb = (f(Wm) - ws) * C1E19 / q - q * f(Nox) / cox
    gamma = sqrt(EPS0 * f(EpsR) * 2 * q * f(Na)) / cox
    vt0 = gamma * sqrt(2 * ut) + (2 * ut + vfb)
    mu = MU_N * (300 / tk) ** EXP_N if channel == 1 else MU_P * (300 / tk) ** EXP_P
    go = (f(l) / f(L)) * mu * cox
    return ut, cox, vt0, go


def show(label, value):
    print(f"    {nstr(value, 22)}L, // {label}")


if __name__ == "__main__":
    m = Model()
    r = relations(m, 25.0)
    print("Relations of the N-channel model at 25 C:")
    for key in ("tk", "ut", "gamma", "vt0", "mu"):
        show(key, r[key])
    r = relations(Model(channel=2.0), 25.0)
    show("mu, P law at 25 C", r["mu"])
    r = relations(m, 80.0)
    show("vt0 at 80 C", r["vt0"])
    show("ut at 80 C", r["ut"])
    print("Cmin", nstr(CMIN, 25))

    print("Drain current (model, celsius, V1, V2, V3) -> iq, Vt:")
    cases = [
        ("cut-off", m, 25.0, 1.0, 0.5, 0.0),
        ("linear", m, 25.0, 0.5, 3.0, 0.0),
        ("saturation", m, 25.0, 5.0, 3.0, 0.0),
        ("negative V1", m, 25.0, -0.5, 3.0, 0.0),
        ("body effect V3=2 lin", m, 25.0, 0.5, 3.0, 2.0),
        ("body effect V3=2 sat", m, 25.0, 5.0, 3.0, 2.0),
        ("V3=-1 as V3=0", m, 25.0, 0.5, 3.0, -1.0),
        ("P law sat", Model(channel=2.0), 25.0, 5.0, 3.0, 0.0),
        ("P law ch0 lin", Model(channel=0.0), 25.0, 0.5, 3.0, 0.0),
        ("at 80 C lin", m, 80.0, 0.5, 3.0, 0.0),
        ("Vt=0, V2=0, V1=-0.5", Model(scatter=0.0), 25.0, -0.5, 0.0, 0.0),
        ("Vt=0, Vov=V1=2", Model(scatter=0.0), 25.0, 2.0, 2.0, 0.0),
        ("scatter 1.05 lin", Model(scatter=1.05), 25.0, 0.5, 3.0, 0.0),
        ("sat no modulation (opera)", m, 25.0, 5.0, 3.0, 0.0),
    ]
    for label, mm, t, v1, v2, v3 in cases:
        iq, vt = drain_current(mm, t, v1, v2, v3, modulate=(label != "sat no modulation (opera)"))
        print(f"  {label}: iq = {nstr(iq, 22)}  vt = {nstr(vt, 22)}")
    iq, vt = drain_current(m, 25.0, 0.5, 3.0, 0.0)
    print("  opera linear R = |V1 - Vov| / Id =", nstr(abs(mpf(0.5) - (3 - vt)) / iq, 22))
    iq, vt = drain_current(m, 25.0, 5.0, 3.0, 0.0, modulate=False)
    print("  opera sat, Vx = 0: R =", nstr(abs(mpf(5.0) - (3 - vt)) / iq, 22))
    iq, vt = drain_current(m, 25.0, 5.0, 3.0, 0.0)
    print("  opera sat, Vx = 50: R =", nstr(abs(mpf(5.0) - (3 - vt)) / iq, 22))

    print("Capacitance, Vt = 0 (scatter 0), C0 =", nstr(mpf(6.9e-4) * mpf(1e-5) / mpf(2e-6), 22))
    mz = Model(scatter=0.0)
    ut = relations(mz, 25.0)["ut"]
    print("  Ut =", nstr(ut, 22))
    for kind in (1, 2, 3):
        for label, v1, v2, v3, v4 in [
            ("0<Vov<=V1", 2.0, 1.0, 0.5, 0.25),
            ("Vov>V1", 0.5, 1.0, 0.5, 0.25),
            ("Vov<=-2Ut", 0.5, -1.0, 0.5, 0.25),
            ("-2Ut<Vov<=-Ut", 0.5, -0.5, 0.5, 0.25),
            ("-Ut<Vov<=0", 0.5, -0.2, 0.5, 0.25),
        ]:
            c, vov, _ = capacitance(mz, 25.0, kind, v1, v2, v3, v4)
            print(f"  kind {kind} {label}: C = {nstr(c, 22)}")
    c, _, _ = capacitance(m, 25.0, 2, 2.0, 3.0, 0.0, 0.0)
    print("  realistic kind 2, V2 = 3, V1 = 2: C =", nstr(c, 22))
    c, vov, _ = capacitance(m, 25.0, 1, 0.5, 3.0, 0.0, 0.0)
    print("  realistic kind 1, V2 = 3, V1 = 0.5, V3 = 0, V4 = 0: C =", nstr(c, 22))

    print("Self-heating at the linear point (V1 = 0.5, V2 = 3), Ta = 25, Rth = 1000:")
    iq, _ = drain_current(m, 25.0, 0.5, 3.0, 0.0)
    p = abs(mpf(0.5) * iq)
    heated = p * 1000 + 25
    print("  p =", nstr(p, 22), " temperature =", nstr(heated, 22))
    iq2, _ = drain_current(m, heated, 0.5, 3.0, 0.0)
    print("  iq at the new temperature =", nstr(iq2, 22))

    print("Editor profile, model of the tests (Eox 3.45e-11, d 5e-8):")
    for ch in (1, 2):
        ut, cox, vt0, go = editor_quantities(1e22, 1.45e16, 1.792, 6.48, 6.56, 1e14, 3.45e-11,
                                             5e-8, 11.7, 1e-5, 2e-6, ch)
        print(f"  channel {ch}: Ut = {nstr(ut, 22)} Cox = {nstr(cox, 22)} "
              f"Vt0 = {nstr(vt0, 22)} Go = {nstr(go, 22)}")
    ut, cox, vt0, go = editor_quantities(1e22, 1e22, 1.792, 6.48, 6.56, 1e14, 3.45e-11,
                                         5e-8, 11.7, 1e-5, 2e-6, 1)
    print(f"  Na = Ni: Ut = {nstr(ut, 22)} Vt0 = {nstr(vt0, 22)} Go = {nstr(go, 22)}")
