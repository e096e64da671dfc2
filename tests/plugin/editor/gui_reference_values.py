#!/usr/bin/env python3
"""Reference values of the editor's derived quantities for the GUI tests.

Worked out with mpmath at 60 digits from the doubles of the bundled model
TVN10 (record 1 of data/DBMos.xml), with the constants as decimal numbers
(k = 1.38e-23, q = 1.6e-19, T = 298.15 K, eps0 = 1e-9 / (36 pi)), for the
model as read and after the sliders the tests move (Na to 80, then d to 30:
current value = position * base / 50), and for the depletion model TVN10D
(record 4) with its d slider at 30. Run: python3 gui_reference_values.py
"""
from mpmath import mp, mpf, log10, nint

from reference_values import derived  # the relations, worked out once


def show(name, values):
    print(name + ":")
    for label, x, off in zip(("Ut", "Vt0", "Go"), values, (2, 3, 12)):
        bar = int(nint((log10(abs(x)) + off) * 100))
        print(f"    {label} = {mp.nstr(x, 22)}L  bar {bar}")


tvn10 = {key: mpf(float(v)) for key, v in dict(
    Na=1e23, Wi=1.792, l=1e-4, d=2e-8, L=1e-5, EpsR=11.7, Eox=3.448e-11, Wm=6.48,
    Xs=6.48, Nox=1e15, Ni=1.45e16).items()}
show("TVN10 as read", derived(1, **tvn10))
moved = dict(tvn10, Na=80 * tvn10["Na"] / 50)
show("Na slider at 80", derived(1, **moved))
show("then d slider at 30", derived(1, **dict(moved, d=30 * tvn10["d"] / 50)))

tvn10d = dict(tvn10, Na=mpf(float(1e21)), Nox=mpf(float(1e16)))
show("TVN10D, d slider at 30", derived(1, **dict(tvn10d, d=30 * tvn10d["d"] / 50)))
