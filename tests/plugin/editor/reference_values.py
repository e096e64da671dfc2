#!/usr/bin/env python3
"""Reference values of the derived quantities for the editor and info-text tests.

Worked out with mpmath at 60 digits from the exact values of the doubles the
tests pass in, with the constants as decimal numbers (k = 1.38e-23,
q = 1.6e-19, T = 298.15 K, eps0 = 1e-9 / (36 pi)). Run: python3 reference_values.py
"""
from mpmath import mp, mpf, log, log10, sqrt, pi, nint

mp.dps = 60
k, q, T = mpf("1.38e-23"), mpf("1.6e-19"), mpf("298.15")
eps0 = mpf(10) ** -9 / (36 * pi)


def derived(channel, Na, Wi, l, d, L, EpsR, Eox, Wm, Xs, Nox, Ni):
    Na, Wi, l, d, L, EpsR, Eox, Wm, Xs, Nox, Ni = map(
        lambda x: mpf(float(x)), (Na, Wi, l, d, L, EpsR, Eox, Wm, Xs, Nox, Ni))
    ut = log(Na / Ni) * (k * T / q) if Ni != 0 else mpf(0)
    cox = Eox / d
    ws = Wi / 2 + Xs + q * ut
    vfb = (Wm - ws) * mpf("1e-19") / q - q * Nox / cox
    gamma = sqrt(eps0 * EpsR * 2 * q * Na) / cox
    vt0 = gamma * sqrt(2 * ut) + 2 * ut + vfb
    mu = mpf("0.145") * (300 / T) ** mpf("2.6") if channel == 1 else \
        mpf("0.045") * (300 / T) ** mpf("2.3")
    go = l / L * mu * cox
    return ut, vt0, go


def show(name, values):
    ut, vt0, go = values
    print(f"{name}: Ut={mp.nstr(ut, 22)} Vt0={mp.nstr(vt0, 22)} Go={mp.nstr(go, 22)}")
    print(f"    %.6g: Ut={float(ut):.6g} Vt0={float(vt0):.6g} -Vt0={-float(vt0):.6g} Go={float(go):.6g}")
    for label, x, off in (("PUt", ut, 2), ("PVt0", abs(vt0), 3), ("PGo", go, 12)):
        if x > 0:
            print(f"    {label} {mp.nstr((log10(x) + off) * 100, 12)} -> {int(nint((log10(x) + off) * 100))}")


if __name__ == "__main__":
    base = dict(Na=1e22, Wi=1.792, l=1e-5, d=5e-8, L=2e-6, EpsR=11.7, Eox=3.45e-11, Wm=6.56,
                Xs=6.48, Nox=1e14, Ni=1.45e16)
    show("N enhancement", derived(1, **base))
    show("N depletion (Nox 1e16)", derived(1, **dict(base, Nox=1e16)))
    show("P enhancement", derived(2, **base))
    show("Na = Ni", derived(1, **dict(base, Na=1.45e16)))
    show("Ni = 0 (Ut taken as 0)", derived(1, **dict(base, Ni=0)))

    # The gate work function that puts a P-channel model at Vt0 = 0.7 V: Vt0 rises
    # by 1e-19 / q = 0.625 V per unit of Wm.
    vt0_base = derived(2, **base)[1]
    wm_double = float(mpf(float(6.56)) + (mpf("0.7") - vt0_base) / (mpf("1e-19") / q))
    print(f"Wm for Vt0 = 0.7: {wm_double!r}")
    show("P at 0.7", derived(2, **dict(base, Wm=wm_double)))

    for x, off in ((1e-4, 12), (1e-13, 12), (0.7, 3)):
        print(f"bar({x}, {off}) = {mp.nstr((log10(mpf(x)) + off) * 100, 15)}")

    ut_below = log(mpf(float(1e15)) / mpf(float(1.45e16))) * (k * T / q)
    print(f"Ut for Na = 1e15 < Ni: {mp.nstr(ut_below, 22)}")
