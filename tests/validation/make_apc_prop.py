#!/usr/bin/python3
"""Writes the APC 10x7 Slow Flyer as a TWIRLO propeller file.

The blade geometry (r/R, c/R, beta) is the UIUC Propeller Data Site's
apcsf_10x7_geom.txt (Brandt, Deters, Ananda, Selig, University of Illinois at
Urbana-Champaign, "UIUC Propeller Database").  The propeller gets 20 stations
spaced evenly from r/R 0.15 to 1.00; chord and blade angle are interpolated
linearly between the measured stations.  Every station names the airfoil file
given on the command line (relative to the data directory the analysis runs
in), by default the sample NACA 4412.

    make_apc_prop.py [AIRFOIL.af] > apc10x7sf.prop
"""
import os
import sys

RADIUS = 0.127  # m, D = 10 in
STATIONS = 20


def read_geometry(path):
    rows = []
    with open(path) as f:
        next(f)  # heading
        for line in f:
            parts = line.split()
            if len(parts) >= 3:
                rows.append(tuple(float(p) for p in parts[:3]))
    return rows


def interpolate(rows, x, column):
    for (x0, *v0), (x1, *v1) in zip(rows, rows[1:]):
        if x0 <= x <= x1:
            t = (x - x0) / (x1 - x0)
            return v0[column] + t * (v1[column] - v0[column])
    raise ValueError("r/R %g outside the geometry" % x)


def main():
    airfoil = sys.argv[1] if len(sys.argv) > 1 else "./airfoils/naca4412.af"
    here = os.path.dirname(os.path.abspath(__file__))
    rows = read_geometry(os.path.join(here, "apc10x7sf", "apcsf_10x7_geom.txt"))
    out = ["APC 10x7SF", "2", "%g" % (2 * RADIUS), str(STATIONS)]
    for k in range(STATIONS):
        r_R = 0.15 + (1.0 - 0.15) * k / (STATIONS - 1)
        out += ["", "%g" % (r_R * RADIUS), "%g" % (interpolate(rows, r_R, 0) * RADIUS),
                "%g" % interpolate(rows, r_R, 1), "0", "0", airfoil]
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
