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

# (name, propeller file, coordinates file of its section, relative to data/)
POLARS = [
    ("sample NACA 4412 (Ncrit 9)", os.path.join(MEASURED, "apc10x7sf.prop"),
     "./airfoils/coordinates/naca4412.dat"),
    ("NACA 4412, Ncrit 5", os.path.join(MEASURED, "apc10x7sf_ncrit5.prop"),
     "./airfoils/coordinates/naca4412.dat"),
    ("NACA 4412, Ncrit 5, Re from 3000", os.path.join(MEASURED, "apc10x7sf_naca4412_small.prop"),
     "./airfoils/coordinates/naca4412.dat"),
    ("NACA 6408, Ncrit 5, Re from 3000", os.path.join(MEASURED, "apc10x7sf_naca6408_small.prop"),
     "./airfoils/coordinates/naca6408.dat"),
]
# The polars of data/ made for small propellers.
SMALL_PROPELLER_POLARS = POLARS[2:]
OPTIONS = [
    ("written method", []),
    ("robust solver", ["--solver", "robust"]),
    ("tip and hub loss", ["--tip-loss"]),
    ("extended polar", ["--extend-polar"]),
    ("robust solver and extended polar", ["--solver", "robust", "--extend-polar"]),
    ("all three", ["--solver", "robust", "--tip-loss", "--extend-polar"]),
]
# The rotational stall delay and the blade-angle offset of the section's flat
# lower side (FLAT: replaced by the offset of the polar's section, to 0.1 deg).
ROBUST_EXTENDED = ["--solver", "robust", "--extend-polar"]
FLAT = "FLAT"
RECOMMENDED = "recommended: all three, Snel, flat-side offset"
WITHOUT_OFFSET = "all three and Snel"
OPTIONS += [
    ("robust, extended, Snel", ROBUST_EXTENDED + ["--stall-delay", "snel"]),
    ("robust, extended, Du-Selig", ROBUST_EXTENDED + ["--stall-delay", "du-selig"]),
    (WITHOUT_OFFSET, ROBUST_EXTENDED + ["--tip-loss", "--stall-delay", "snel"]),
    ("all three and Du-Selig", ROBUST_EXTENDED + ["--tip-loss", "--stall-delay", "du-selig"]),
    ("all three, flat-side offset", ROBUST_EXTENDED + ["--tip-loss", "--pitch-offset", FLAT]),
    (RECOMMENDED, ROBUST_EXTENDED + ["--tip-loss", "--stall-delay", "snel", "--pitch-offset", FLAT]),
    ("all three, Du-Selig, flat-side offset",
     ROBUST_EXTENDED + ["--tip-loss", "--stall-delay", "du-selig", "--pitch-offset", FLAT]),
    ("robust, extended, Snel, flat-side offset",
     ROBUST_EXTENDED + ["--stall-delay", "snel", "--pitch-offset", FLAT]),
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


_flat = {}


def flat_offset(program, coordinates):
    """The offset of the section's flat lower side, degrees, to 0.1."""
    if coordinates not in _flat:
        out = subprocess.run([program, "flat-side", coordinates], cwd=DATA, capture_output=True,
                             text=True, check=True).stdout
        _flat[coordinates] = round(float(out), 1)
    return _flat[coordinates]


def with_offset(program, options, coordinates):
    return ["%g" % flat_offset(program, coordinates) if o == FLAT else o for o in options]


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
    statics = [(m[0], m[1], m[2], r["CT"], r["CP"]) for r, m in zip(static_res, static)]
    return fig, per_sweep, counts, statics


PERCENT_KEYS = ["CT", "CP", "eta", "dCT", "dCP", "static CT", "static CP"]
COUNT_KEYS = ["failed (sweeps)", "failed (static)", "static points solved",
              "extended (sweeps + static)", "failed on grid"]


def fmt(key, value):
    if key in PERCENT_KEYS:
        return "%+.1f" % value
    return "%d" % value


# The first of the sections that --write keeps as they stand.
KEPT_FROM = "\n## Motor and propeller matched"

SWEEP_TABLES = ("written method", "robust solver and extended polar", "all three")
SMALL_SWEEP_TABLES = ("robust solver and extended polar", WITHOUT_OFFSET, RECOMMENDED)


def wants_sweep_table(polar, oname):
    if polar in SMALL_PROPELLER_POLARS:
        return oname in SMALL_SWEEP_TABLES
    return oname in SWEEP_TABLES


def summary_text(figures, flat4412, flat6408, static_tables):
    """The recommended setting, the figures against the aims, and the remaining error."""
    small4412, small6408 = SMALL_PROPELLER_POLARS[0][0], SMALL_PROPELLER_POLARS[1][0]
    rec = figures[(small4412, RECOMMENDED)]
    bare = figures[(small4412, WITHOUT_OFFSET)]
    rec6408 = figures[(small6408, RECOMMENDED)]
    offset_only = figures[(small4412, "all three, flat-side offset")]
    plain = figures[(small4412, "robust solver and extended polar")]
    snel = figures[(small4412, "robust, extended, Snel")]
    du_selig = figures[(small4412, "robust, extended, Du-Selig")]
    old5 = figures[("NACA 4412, Ncrit 5", "robust solver and extended polar")]
    statics = dict(((p, o), st) for p, o, st in static_tables)[(small4412, RECOMMENDED)]
    rigid = dict(((p, o), st) for p, o, st in static_tables)[(small4412, RECOMMENDED)]
    cp_rise_measured = 100.0 * (statics[-1][2] / statics[0][2] - 1)
    cp_rise_model = 100.0 * (rigid[-1][4] / rigid[0][4] - 1)
    ct_rise_measured = 100.0 * (statics[-1][1] / statics[0][1] - 1)
    ct_rise_model = 100.0 * (rigid[-1][3] / rigid[0][3] - 1)
    per_degree_ct = (rec["static CT"] - bare["static CT"]) / flat4412
    per_degree_cp = (rec["static CP"] - bare["static CP"]) / flat4412
    sweep_per_degree = (rec["CT"] - bare["CT"]) / flat4412
    f = lambda v: "%+.1f %%" % v
    return [
        "## Recommended setting for small propellers",
        "",
        "For propellers of 5 to 15 inches (blade stations at Reynolds numbers of 2000 to 150000):",
        "",
        "    twirlo-cli analyse PROP ENV --solver robust --extend-polar --tip-loss --stall-delay snel \\",
        "        --pitch-offset %g" % flat4412,
        "",
        "with every station's airfoil file `./airfoils/naca4412_ncrit5.af` (the NACA 4412 polar at",
        "Ncrit 5 from Reynolds number 3000, `data/polars/naca4412_ncrit5.pol`). The pitch offset is",
        "the flat-side offset of the NACA 4412 (%g degrees): use it when the blade angles were" % flat4412,
        "measured on the blade's flat lower side, as in the 10x7SF's geometry here; with blade angles",
        "that refer to the chord line leave it out. In the window: \"robust solver\", \"tip and hub",
        "loss\" and \"extended polar\" in the Analysis tab's \"model\" group, and under its",
        "\"more...\": rotational stall delay \"Snel\" and the blade-angle offset (\"offset of a flat",
        "lower side...\" computes it from the section's coordinates file).",
        "",
        "## Figures against the aims",
        "",
        "Mean relative errors over the propulsive range of all seven sweeps (%d points) and over" % 74,
        "the 16 static points, NACA 4412 polar for small propellers:",
        "",
        "- recommended setting with the flat-side offset: sweeps CT %s, CP %s; static CT %s," % (
            f(rec["CT"]), f(rec["CP"]), f(rec["static CT"])),
        "  CP %s (aim: each within +-15 %%);" % f(rec["static CP"]),
        "- the same without the offset: static CT %s, CP %s (aim: within +-25 %%); sweeps CT %s," % (
            f(bare["static CT"]), f(bare["static CP"]), f(bare["CT"])),
        "  CP %s (explained below);" % f(bare["CP"]),
        "- with the NACA 6408 polar and its own flat-side offset (%g degrees): sweeps CT %s, CP %s;" % (
            flat6408, f(rec6408["CT"]), f(rec6408["CP"])),
        "  static CT %s, CP %s." % (f(rec6408["static CT"]), f(rec6408["static CP"])),
        "",
        "What each part contributes (NACA 4412, robust solver and extended polar unless said):",
        "",
        "- the polars from Reynolds number 3000 in place of the earlier Ncrit 5 polar from 5000:",
        "  sweeps CT %s against %s, static CT %s against %s: with the robust solver and the" % (
            f(plain["CT"]), f(old5["CT"]), f(plain["static CT"]), f(old5["static CT"])),
        "  extended polar the results hardly change (the extension already answered the hub",
        "  stations below the table); they matter for analyses without the extended polar;",
        "- Snel's stall delay: static CT %s, CP %s (without: %s, %s); sweeps CT %s (%s);" % (
            f(snel["static CT"]), f(snel["static CP"]), f(plain["static CT"]), f(plain["static CP"]),
            f(snel["CT"]), f(plain["CT"])),
        "  Du and Selig's model: static CT %s, CP %s, sweeps CT %s: a little less lift added," % (
            f(du_selig["static CT"]), f(du_selig["static CP"]), f(du_selig["CT"])),
        "  and less drag; Snel's is recommended because it comes closer here;",
        "- the flat-side offset: %+.1f points of sweep CT per degree, static CT %+.1f and CP %+.1f" % (
            sweep_per_degree, per_degree_ct, per_degree_cp),
        "  points per degree; with tip loss and the offset but no stall delay: static CT %s, CP %s;" % (
            f(offset_only["static CT"]), f(offset_only["static CP"])),
        "- Prandtl's tip and hub loss lowers thrust and power by a few points (compare \"robust",
        "  solver and extended polar\" with \"all three\"); it stays in the recommended setting",
        "  because it is the physically right model of a blade of two tips.",
        "",
        "## The remaining error",
        "",
        "- Without the offset the sweeps lie about 30 % low: the measured blade angles of the",
        "  10x7SF refer to the flat lower side of the blade, whose chord line stands %g degrees" % flat4412,
        "  nose-up from it for a NACA 4412; each degree of blade angle moves the sweeps' CT by about",
        "  %.0f points, so the reference alone explains most of the gap. In forward flight the" % sweep_per_degree,
        "  stations work at small angles of attack, where the blade angle decides the lift.",
        "- The real section of the 10x7SF is neither NACA 4412 nor 6408 (a thin, strongly cambered",
        "  section); the two polars differ by about as much as any model option, so a few points",
        "  of the remaining error belong to the section.",
        "- The sweeps at high advance ratio (3999 rpm, J 0.61 to 0.94) are the worst: near zero",
        "  thrust a small error in the zero-lift angle is a large relative error.",
        "- Static CP grows with rpm in the measurements (%+.0f %% from 2283 to 5987 rpm) but not in" % (
            cp_rise_measured),
        "  the analysis of the rigid blade (%+.0f %%); static CT grows %+.0f %% measured and %+.0f %%" % (
            cp_rise_model, ct_rise_measured, ct_rise_model),
        "  computed, which the Reynolds number alone explains. So the static CP error grows from",
        "  %s at 2283 rpm to %s at 5987 rpm (table \"Static points\"). Power rising faster than" % (
            f(error(statics[0][4], statics[0][2])), f(error(statics[-1][4], statics[-1][2]))),
        "  thrust points to a blade that deforms under load: the thin blade of a slow flyer bends",
        "  forward and twists; a twist that raised the pitch by one degree would add about %.0f" % (
            per_degree_cp),
        "  points of static CP but also %.0f of CT, while CT already follows the measurements," % (
            per_degree_ct),
        "  so the deformation adds drag and torque more than lift (for example by changing the",
        "  section's camber and the outer blade's angle of attack against its stall). A rigid-blade",
        "  analysis cannot follow it; the mean static CP error is the middle of that range.",
        "",
    ]


# The standard atmosphere's section: fixed text, its figures checked by
# tests/model/test_atmosphere.cpp.
ATMOSPHERE_SECTION = [
    '',
    '## Standard atmosphere',
    '',
    '`--altitude` and the Environment Editor\'s "standard atmosphere" (core/atmosphere) against the',
    'table values of the International Standard Atmosphere (ICAO Doc 7488/3, "Manual of the ICAO',
    'Standard Atmosphere", 1993; the same as ISO 2533:1975 and the U.S. Standard Atmosphere 1976',
    "below 32 km), by geopotential altitude; viscosity by Sutherland's law (W. Sutherland, 1893)",
    "with the standard's constants (1.458e-6 kg/(m s K^0.5), S = 110.4 K). The model reproduces",
    'the tables to their last printed digit (`tests/model/test_atmosphere.cpp` checks it).',
    '',
    '| altitude [m] | T [K] table / model | p [Pa] table / model | density [kg/m^3] table / model | viscosity [N s/m^2] table / model |',
    '|---|---|---|---|---|',
    '| 0 | 288.15 / 288.15 | 101325 / 101325 | 1.2250 / 1.22500 | 1.7894e-05 / 1.78938e-05 |',
    '| 1000 | 281.65 / 281.65 | 89874.6 / 89874.56 | 1.1116 / 1.11164 | 1.7578e-05 / 1.75785e-05 |',
    '| 5000 | 255.65 / 255.65 | 54019.9 / 54019.89 | 0.73612 / 0.736116 | 1.6281e-05 / 1.62812e-05 |',
    '| 11000 | 216.65 / 216.65 | 22632.1 / 22632.04 | 0.36392 / 0.363918 | 1.4216e-05 / 1.42161e-05 |',
    '| 15000 | 216.65 / 216.65 | 12044.6 / 12044.55 | 0.19367 / 0.193673 | 1.4216e-05 / 1.42161e-05 |',
    '| 20000 | 216.65 / 216.65 | 5474.89 / 5474.88 | 0.088035 / 0.0880347 | 1.4216e-05 / 1.42161e-05 |',
]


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
        "Polars: the sample `data/polars/naca4412.pol` (XFOIL, Ncrit 9);",
        "`tests/validation/naca4412_ncrit5/naca4412_ncrit5.pol`, made by the program's batch polar",
        "(`naca4412_ncrit5.bp`: the sample batch's Reynolds numbers 5000 to 245000 and angles -10 to",
        "20 degrees, Ncrit 5); and the polars for small propellers in `data/`, made by the program's",
        "batch polar (`data/batch_polar/small_props.bp`, Ncrit 5, Reynolds numbers 3000, 12000,",
        "21000, 30000 and 50000 to 200000 in steps of 25000, angles -6 to 18 degrees) for the NACA",
        "4412 (`data/polars/naca4412_ncrit5.pol`) and the thinner, more cambered NACA 6408",
        "(`data/polars/naca6408_ncrit5.pol`, coordinates by `twirlo-cli naca 6408`).",
        "",
        "Options: the robust solver (`--solver robust`), Prandtl's tip and hub loss (`--tip-loss`),",
        "the extended polar (`--extend-polar`), \"all three\" together; the rotational stall delay",
        "of Snel (`--stall-delay snel`) or of Du and Selig (`--stall-delay du-selig`); the",
        "flat-side offset (`--pitch-offset`): the blade-angle offset of the section lying on its",
        "flat lower side, {flat4412} degrees for the NACA 4412 and {flat6408} for the NACA 6408",
        "(the measured blade angles are read as taken on that side).",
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
    static_tables = []
    figures = {}
    for polar in POLARS:
        pname, prop, coords = polar
        for oname, opts in OPTIONS:
            fig, per_sweep, counts, statics = evaluate(program, prop,
                                                       with_offset(program, opts, coords), True)
            figures[(pname, oname)] = fig
            table.append("| " + " | ".join([pname, oname] + [fmt(k, fig[k]) for k in PERCENT_KEYS + COUNT_KEYS]) + " |")
            if wants_sweep_table(polar, oname):
                sweep_tables.append((pname, oname, per_sweep))
            if polar in SMALL_PROPELLER_POLARS and oname in (WITHOUT_OFFSET, RECOMMENDED):
                static_tables.append((pname, oname, statics))
    flat4412 = flat_offset(program, POLARS[2][2])
    flat6408 = flat_offset(program, POLARS[3][2])
    lines = [line.format(near=counts[0], sweep=counts[1], static=counts[2], flat4412=flat4412,
                         flat6408=flat6408) for line in lines]
    lines += summary_text(figures, flat4412, flat6408, static_tables)
    lines += ["## All figures", ""]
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
    lines += ["## Static points", "",
              "Measured and computed CT and CP at standstill, rpm by rpm, and the relative errors.",
              ""]
    for pname, oname, statics in static_tables:
        lines += ["%s, %s:" % (pname, oname), "",
                  "| rpm | CT measured | CT | error | CP measured | CP | error |",
                  "|---|---|---|---|---|---|---|"]
        for rpm, ct_m, cp_m, ct, cp in statics:
            lines.append("| %d | %.4f | %.4f | %+.1f | %.4f | %.4f | %+.1f |" % (
                rpm, ct_m, ct, error(ct, ct_m), cp_m, cp, error(cp, cp_m)))
        lines.append("")
    lines += ATMOSPHERE_SECTION
    # Sections written by hand after the generated ones are kept.
    kept = ""
    if os.path.exists(DOC):
        with open(DOC) as f:
            text = f.read()
        found = [a for a in (text.find(KEPT_FROM), text.find("\n## Design\n")) if a >= 0]
        if found:
            kept = text[min(found):]
    with open(DOC, "w") as f:
        f.write("\n".join(lines).rstrip("\n") + "\n" + kept)


def read_doc():
    """{(polar, options): {key: value}} from the summary table of the doc."""
    recorded = {}
    header = None
    with open(DOC) as f:
        for line in f:
            if line.startswith("## All figures"):
                break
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
    for pname, prop, coords in POLARS:
        for oname, opts in OPTIONS:
            want = recorded[(pname, oname)]
            robust_extended = oname == "robust solver and extended polar"
            # The grid (the costly part) for the aim only: the sample polar.
            fig = evaluate(program, prop, with_offset(program, opts, coords),
                           robust_extended and prop == POLARS[0][1])[0]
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
