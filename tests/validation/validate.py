#!/usr/bin/python3
"""Validation of TWIRLO against measured propellers.

The APC 10x7 Slow Flyer (apc10x7sf/, UIUC Propeller Data Site, see its
README) is analysed with two NACA 4412 polars, the sample polar of data/
(XFOIL, Ncrit 9) and one made by the program's own batch polar with Ncrit 5
(naca4412_ncrit5/), with every analysis option alone and all together:

  * CT, CP and eta against the measured advance-ratio sweeps,
  * static CT and CP (flight speed 0) against the measured rpm,
  * failed stations on the grid 4000-7000 rpm x 2-12 m/s (101 x 101 points).

The analyses run through twirlo_validate (tests/validation/validate.cpp), in
data/ as their working directory, as the program's own analyses do.

    validate.py --write [--program PATH]   write doc/validation.md
    validate.py --check [--program PATH]   compare with doc/validation.md
    validate.py --make-polar [--program PATH]
        run naca4412_ncrit5/naca4412_ncrit5.bp again (XFOIL on PATH and an X
        display needed); writes naca4412_ncrit5/naca4412_ncrit5.pol

--check is the regression guard that ctest runs; its tolerances are
explained at TOLERANCE below.
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DATA = os.path.join(ROOT, "data")
DOC = os.path.join(ROOT, "doc", "validation.md")
MEASURED = os.path.join(HERE, "apc10x7sf")

POLARS = [
    ("sample NACA 4412 (Ncrit 9)", os.path.join(MEASURED, "apc10x7sf.prop")),
    ("NACA 4412, Ncrit 5", os.path.join(MEASURED, "apc10x7sf_ncrit5.prop")),
]
OPTIONS = [
    ("written method", []),
    ("robust solver", ["--solver", "robust"]),
    ("tip and hub loss", ["--tip-loss"]),
    ("extended polar", ["--extend-polar"]),
    ("robust solver and extended polar", ["--solver", "robust", "--extend-polar"]),
    ("all three", ["--solver", "robust", "--tip-loss", "--extend-polar"]),
]
DIAMETER = 0.254  # m
GRID = [(4000 + 30 * i, 2 + 0.1 * j) for i in range(101) for j in range(101)]
STATIONS = 20

# TOLERANCE. The analyses are deterministic: run twice, on the release or the
# sanitizer build, they give the same figures. The mean errors (percent) may
# move by 0.5 percentage points before the check fails: room for rounding and
# for deliberate small changes of the numerics (an iteration stopping at
# another point within its 1e-6 limit moves CT by 1e-3 at most), while a
# change of the model moves them by more (tip loss alone: 2 to 7 percent in
# CT; the other polar: 10 percent). Counts of failed stations may move by 1
# percent of their value plus 2 (stations on the edge of convergence); the
# aims hold exactly: with the robust solver and the extended polar no
# station fails, on the sweeps, at standstill and (sample polar) on the whole
# grid.
TOL_PERCENT = 0.5
TOL_COUNT_REL = 0.01
TOL_COUNT_ABS = 2


def read_table(path):
    rows = []
    with open(path) as f:
        next(f)
        for line in f:
            parts = line.split()
            if parts:
                rows.append([float(p) for p in parts])
    return rows


def measured_sweeps():
    """[(rpm, [(J, CT, CP, eta)])] from the apcsf_10x7_<run>_<rpm>.txt files."""
    sweeps = []
    for name in sorted(os.listdir(MEASURED)):
        m = re.match(r"apcsf_10x7_kt\d+_(\d+)\.txt$", name)
        if m:
            sweeps.append((float(m.group(1)), read_table(os.path.join(MEASURED, name))))
    return sweeps


def measured_static():
    return read_table(os.path.join(MEASURED, "apcsf_10x7_static_kt0827.txt"))


def run(program, prop, options, points):
    """The program's results at the points [(rpm, velocity)]: one dict each."""
    text = "".join("%.17g %.17g\n" % p for p in points)
    out = subprocess.run([program, "points", prop] + options, input=text, cwd=DATA,
                         capture_output=True, text=True, check=True).stdout
    results = []
    for line in out.splitlines():
        v = line.split()
        results.append({"J": float(v[2]), "CT": float(v[3]), "CP": float(v[4]),
                        "eta": float(v[5]), "errors": int(v[6]), "extended": int(v[7])})
    if len(results) != len(points):
        raise RuntimeError("%s gave %d results for %d points" % (program, len(results), len(points)))
    return results


def mean(values):
    return sum(values) / len(values) if values else float("nan")


def error(calc, meas):
    return 100.0 * (calc - meas) / meas


def propulsive(rows):
    """The rows of a sweep up to its measured peak efficiency."""
    peak = max(range(len(rows)), key=lambda i: rows[i][3])
    return rows[:peak + 1]


def sweep_figures(res, rows):
    """Mean relative errors (percent) in the propulsive range, mean absolute
    differences (x 1000) over the whole sweep."""
    near = propulsive(rows)
    return {
        "CT": mean([error(r["CT"], m[1]) for r, m in zip(res, near)]),
        "CP": mean([error(r["CP"], m[2]) for r, m in zip(res, near)]),
        "eta": mean([error(r["eta"], m[3]) for r, m in zip(res, near)]),
        "dCT": 1000 * mean([r["CT"] - m[1] for r, m in zip(res, rows)]),
        "dCP": 1000 * mean([r["CP"] - m[2] for r, m in zip(res, rows)]),
    }


def evaluate(program, prop, options, grid):
    sweeps = measured_sweeps()
    static = measured_static()
    points = []
    for rpm, rows in sweeps:
        points += [(rpm, j * rpm / 60 * DIAMETER) for j, _, _, _ in rows]
    points += [(row[0], 0.0) for row in static]
    res = run(program, prop, options, points)
    sweep_res, static_res = res[:-len(static)], res[-len(static):]
    # All sweeps as one: the propulsive ranges joined, and every point.
    joined_res, joined_rows, near_res, near_rows, per_sweep = [], [], [], [], []
    rest = sweep_res
    for rpm, rows in sweeps:
        part, rest = rest[:len(rows)], rest[len(rows):]
        per_sweep.append((rpm, rows, sweep_figures(part, rows)))
        joined_res += part
        joined_rows += rows
        near_res += part[:len(propulsive(rows))]
        near_rows += propulsive(rows)
    fig = {
        "CT": mean([error(r["CT"], m[1]) for r, m in zip(near_res, near_rows)]),
        "CP": mean([error(r["CP"], m[2]) for r, m in zip(near_res, near_rows)]),
        "eta": mean([error(r["eta"], m[3]) for r, m in zip(near_res, near_rows)]),
        "dCT": 1000 * mean([r["CT"] - m[1] for r, m in zip(joined_res, joined_rows)]),
        "dCP": 1000 * mean([r["CP"] - m[2] for r, m in zip(joined_res, joined_rows)]),
        "static CT": mean([error(r["CT"], m[1]) for r, m in zip(static_res, static)]),
        "static CP": mean([error(r["CP"], m[2]) for r, m in zip(static_res, static)]),
        "failed (sweeps)": sum(r["errors"] for r in sweep_res),
        "failed (static)": sum(r["errors"] for r in static_res),
        "static points solved": sum(1 for r in static_res if r["errors"] == 0),
        "extended (sweeps + static)": sum(r["extended"] for r in res),
    }
    if grid:
        g = run(program, prop, options, GRID)
        fig["failed on grid"] = sum(r["errors"] for r in g)
    counts = (len(near_rows), len(joined_rows), len(static))
    return fig, per_sweep, counts


PERCENT_KEYS = ["CT", "CP", "eta", "dCT", "dCP", "static CT", "static CP"]
COUNT_KEYS = ["failed (sweeps)", "failed (static)", "static points solved",
              "extended (sweeps + static)", "failed on grid"]


def fmt(key, value):
    if key in PERCENT_KEYS:
        return "%+.1f" % value
    return "%d" % value


SWEEP_TABLES = ("written method", "robust solver and extended polar", "all three")


def write_doc(program):
    lines = [
        "# Validation against measured propellers",
        "",
        "Made by `tests/validation/validate.py --write`; `--check` (run by ctest) compares a fresh run",
        "with the table below.",
        "",
        "Propeller: APC 10x7 Slow Flyer, 2 blades, D = 0.254 m, as 20 stations (r/R 0.15 to 1.00,",
        "`tests/validation/apc10x7sf/`); measurements: UIUC Propeller Data Site (J. B. Brandt,",
        "R. W. Deters, G. K. Ananda, M. S. Selig, University of Illinois at Urbana-Champaign), seven",
        "advance-ratio sweeps at 3008 to 6014 rpm and static thrust and power at 2283 to 5987 rpm.",
        "Air: 1.225 kg/m^3, 1.7894e-05 N s/m^2. The real blade section is not NACA 4412.",
        "",
        "Polars: the sample `data/polars/naca4412.pol` (XFOIL, Ncrit 9) and",
        "`tests/validation/naca4412_ncrit5/naca4412_ncrit5.pol`, made by the program's batch polar",
        "(`naca4412_ncrit5.bp`: the sample batch's Reynolds numbers 5000 to 245000 and angles -10 to",
        "20 degrees, Ncrit 5).",
        "",
        "CT, CP, eta: mean relative errors in percent, (computed - measured) / measured, over the",
        "propulsive range of the sweeps: each sweep up to its measured peak efficiency ({near}",
        "points; beyond it CT falls to zero and relative errors lose their meaning). dCT, dCP: mean",
        "differences computed - measured, times 1000, over all {sweep} points of the sweeps. static",
        "CT, static CP: mean relative errors in percent over the {static} static rpm. A point whose",
        "stations fail counts with what the summation gives (at standstill the written method fails",
        "at every station: CT = CP = 0, -100 %; where all stations fail eta is 0/0, nan).",
        "\"failed\" counts failed stations (grid: 4000-7000 rpm x 2-12 m/s, 101 x 101 points, 20",
        "stations each); \"static points solved\": static rpm without a failed station;",
        "\"extended\": stations whose coefficients came from beyond their polar's table.",
        "",
    ]
    header = ["polar", "options"] + PERCENT_KEYS + COUNT_KEYS
    table = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    sweep_tables = []
    counts = (0, 0, 0)
    for pname, prop in POLARS:
        for oname, opts in OPTIONS:
            fig, per_sweep, counts = evaluate(program, prop, opts, True)
            table.append("| " + " | ".join([pname, oname] + [fmt(k, fig[k]) for k in PERCENT_KEYS + COUNT_KEYS]) + " |")
            if oname in SWEEP_TABLES:
                sweep_tables.append((pname, oname, per_sweep))
    lines = [line.format(near=counts[0], sweep=counts[1], static=counts[2]) for line in lines]
    lines += table
    lines += ["", "## Per sweep", "",
              "The same figures for each measured advance-ratio sweep (J: the sweep's range; J at",
              "peak eta: the end of its propulsive range).", ""]
    for pname, oname, per_sweep in sweep_tables:
        lines += ["%s, %s:" % (pname, oname), "",
                  "| rpm | J | J at peak eta | CT | CP | eta | dCT | dCP |",
                  "|---|---|---|---|---|---|---|---|"]
        for rpm, rows, f in per_sweep:
            lines.append("| %d | %.3f-%.3f | %.3f | %+.1f | %+.1f | %+.1f | %+.1f | %+.1f |" % (
                rpm, rows[0][0], rows[-1][0], propulsive(rows)[-1][0], f["CT"], f["CP"], f["eta"],
                f["dCT"], f["dCP"]))
        lines.append("")
    # The design section (tests/validation/design/validate_design.py) stays.
    kept = ""
    if os.path.exists(DOC):
        with open(DOC) as f:
            old = f.read()
        at = old.find("\n## Design\n")
        if at >= 0:
            kept = "\n" + old[at:]
    with open(DOC, "w") as f:
        f.write("\n".join(lines).rstrip("\n") + "\n" + kept)


def read_doc():
    """{(polar, options): {key: value}} from the summary table of the doc."""
    recorded = {}
    header = None
    with open(DOC) as f:
        for line in f:
            if not line.startswith("|"):
                if header is not None and recorded:
                    break
                continue
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if header is None:
                header = cells
                continue
            if set(cells[0]) <= set("-"):
                continue
            recorded[(cells[0], cells[1])] = {k: float(v) for k, v in zip(header[2:], cells[2:])}
    return recorded


def check(program):
    recorded = read_doc()
    failures = []
    for pname, prop in POLARS:
        for oname, opts in OPTIONS:
            want = recorded[(pname, oname)]
            robust_extended = oname == "robust solver and extended polar"
            # The grid (the costly part) for the aim only: the sample polar.
            fig = evaluate(program, prop, opts, robust_extended and prop == POLARS[0][1])[0]
            for k in PERCENT_KEYS:
                if not abs(fig[k] - want[k]) <= TOL_PERCENT:
                    failures.append("%s, %s: %s %+.2f, recorded %+.1f" % (pname, oname, k, fig[k], want[k]))
            for k in COUNT_KEYS:
                if k not in fig:
                    continue
                if not abs(fig[k] - want[k]) <= TOL_COUNT_ABS + TOL_COUNT_REL * want[k]:
                    failures.append("%s, %s: %s %d, recorded %d" % (pname, oname, k, fig[k], want[k]))
            if robust_extended:
                for k in ("failed (sweeps)", "failed (static)", "failed on grid"):
                    if fig.get(k, 0) != 0:
                        failures.append("%s, %s: %s %d, none allowed" % (pname, oname, k, fig[k]))
            if "--solver" in opts and fig["static CT"] <= -100 + 1e-9:
                failures.append("%s, %s: no static thrust" % (pname, oname))
    for f in failures:
        print(f)
    failed_cases = len({f.split(":")[0] for f in failures})
    print("%d passed, %d failed" % (len(POLARS) * len(OPTIONS) - failed_cases, failed_cases))
    return 1 if failures else 0


def make_polar(program):
    work = os.path.join(HERE, "naca4412_ncrit5")
    before = set(os.listdir(work))
    try:
        subprocess.run([program, "polar", "naca4412_ncrit5.bp"], cwd=work, check=True)
    finally:
        for name in set(os.listdir(work)) - before - {"naca4412_ncrit5.pol"}:
            os.remove(os.path.join(work, name))  # XFOIL's scripts and scratch files


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--program", default=os.path.join(ROOT, "build", "tests", "twirlo_validate"))
    mode = ap.add_mutually_exclusive_group(required=True)
    mode.add_argument("--write", action="store_true")
    mode.add_argument("--check", action="store_true")
    mode.add_argument("--make-polar", action="store_true")
    args = ap.parse_args()
    program = os.path.abspath(args.program)
    if args.make_polar:
        make_polar(program)
        return 0
    if args.write:
        write_doc(program)
        return 0
    return check(program)


if __name__ == "__main__":
    sys.exit(main())
