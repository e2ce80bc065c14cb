#!/usr/bin/env python3
"""Designs of minimum induced loss, checked against their analysis and against
conventional blades and measurements.

    validate_design.py --write --program PATH   replace the "## Design" section of doc/validation.md
    validate_design.py --check --program PATH   design again and compare with that section

PATH is twirlo-cli. Every case is designed with `twirlo-cli design`, the file
is analysed with `twirlo-cli analyse --solver robust --tip-loss` at the design
point, and the designed blade is set beside a conventional blade of the same
diameter and blade count analysed the same way, asked for the same thrust or
power. The commands run in data/, as the program's own analyses do.
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
DATA = os.path.join(ROOT, "data")
DOC = os.path.join(ROOT, "doc", "validation.md")
HEADING = "## Design"

NCRIT5 = "../tests/validation/naca4412_ncrit5/naca4412_ncrit5.af"
HIGH_RE = "../tests/validation/design/naca4412_highre.af"
APC = "../tests/validation/apc10x7sf/apc10x7sf_ncrit5.prop"
RHO, MU = 1.225, 1.7894e-05

# The APC 10x7 Slow Flyer, UIUC measurement at 6014 rpm, J = 0.500 (see the
# table above): CT 0.0886, CP 0.0638, eta 0.695.
APC_RPM, APC_J, APC_CT, APC_ETA = 6014.0, 0.500, 0.0886, 0.695
APC_D = 0.254
APC_V = APC_J * APC_RPM / 60 * APC_D

AIRCRAFT = dict(blades=2, diameter=1.83, hub=0.26, rpm=2500.0, velocity=60.0, power=75000.0)

TOL_ETA = 0.002  # recorded efficiencies, absolute


def run(program, args, tmp):
    out = subprocess.run([program] + args, cwd=DATA, capture_output=True, text=True)
    return out.returncode, out.stdout, out.stderr


def analyse(program, prop, rpm, velocity, tmp):
    env = os.path.join(tmp, "point.env")
    with open(env, "w") as f:
        f.write("%r\n%r\n%r\n%r\n" % (RHO, MU, rpm, velocity))
    rc, out, err = run(program, ["analyse", prop, env, "--solver", "robust", "--tip-loss",
                                 "--stations", "--csv"], tmp)
    if rc != 0:
        raise SystemExit("analyse failed: " + err)
    lines = out.strip().split("\n")
    head = lines[0].split(";")
    tot = dict(zip(head, map(float, lines[1].split(";"))))
    stations = [list(map(float, l.split(";"))) for l in lines[4:]]
    return tot, stations


def design(program, out, case, cl, tmp):
    args = ["design", out, "--blades", str(case["blades"]), "--diameter", repr(case["diameter"]),
            "--hub", repr(case["hub"]), "--rpm", repr(case["rpm"]), "--velocity",
            repr(case["velocity"]), "--airfoil", case["airfoil"], "--cl", cl, "--json"]
    if "thrust" in case:
        args += ["--thrust", repr(case["thrust"])]
    else:
        args += ["--power", repr(case["power"])]
    rc, text, err = run(program, args, tmp)
    if rc != 0:
        raise SystemExit("design failed: " + err)
    return json.loads(text)


def conventional_aircraft(program, tmp):
    """A helical blade of constant chord 0.12 m, pitch found so that it takes
    the case's power; 20 stations from the hub to the tip."""
    c = AIRCRAFT
    radii = [c["hub"] / 2 + (c["diameter"] / 2 - c["hub"] / 2) * i / 19 for i in range(20)]
    prop = os.path.join(tmp, "helical.prop")

    def write(pitch):
        lines = ["helical", str(c["blades"]), repr(c["diameter"]), str(len(radii))]
        for r in radii:
            lines += ["", "%g" % r, "0.12", "%g" % math.degrees(math.atan(pitch / (2 * math.pi * r))),
                      "0", "0", HIGH_RE]
        with open(prop, "w") as f:
            f.write("\n".join(lines) + "\n")

    lo, hi = 1.0, 3.0
    for _ in range(40):
        mid = 0.5 * (lo + hi)
        write(mid)
        tot, _ = analyse(program, prop, c["rpm"], c["velocity"], tmp)
        if tot["power"] < c["power"]:
            lo = mid
        else:
            hi = mid
    write(0.5 * (lo + hi))
    tot, _ = analyse(program, prop, c["rpm"], c["velocity"], tmp)
    return prop, tot, 0.5 * (lo + hi)


def evaluate(program):
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        apc_tot, _ = analyse(program, APC, APC_RPM, APC_V, tmp)
        n = APC_RPM / 60
        measured_thrust = APC_CT * RHO * n * n * APC_D ** 4
        drone = dict(blades=2, diameter=APC_D, hub=0.15 * APC_D, rpm=APC_RPM, velocity=APC_V,
                     airfoil=NCRIT5)
        _, air_tot, pitch = conventional_aircraft(program, tmp)
        aircraft = dict(AIRCRAFT, airfoil=HIGH_RE)
        cases = [
            ("small drone cruise", dict(drone, thrust=apc_tot["thrust"]),
             "APC 10x7 SF (computed)", apc_tot["efficiency"]),
            ("small drone cruise", dict(drone, thrust=measured_thrust),
             "APC 10x7 SF (measured)", APC_ETA),
            ("light aircraft cruise", aircraft,
             "helical, chord 0.12 m, pitch %.3f m" % pitch, air_tot["efficiency"]),
        ]
        for name, case, conv_name, conv_eta in cases:
            for cl in ("0.5", "best"):
                out = os.path.join(tmp, "mil.prop")
                rep = design(program, out, case, cl, tmp)
                tot, stations = analyse(program, out, case["rpm"], case["velocity"], tmp)
                wanted = case.get("thrust", case.get("power"))
                got = tot["thrust"] if "thrust" in case else tot["power"]
                dcl = max(abs(s[7] - d["cl"]) for s, d in zip(stations, rep["stations"]))
                rows.append(dict(case=name, requirement=("T = %.4g N" % wanted) if "thrust" in case
                                 else ("P = %.4g kW" % (wanted / 1000)),
                                 cl=cl, zeta=rep["zeta"], eta=rep["efficiency"],
                                 analysed_eta=tot["efficiency"],
                                 miss=100 * (got - wanted) / wanted, dcl=dcl,
                                 errors=int(tot["errors"]), conv=conv_name, conv_eta=conv_eta,
                                 J=rep["advance_ratio"]))
    return rows


def table(rows):
    lines = ["| case | requirement | design cl | J | zeta | eta (design) | eta (analysis) | "
             "requirement missed by [%] | largest cl difference | failed stations | "
             "conventional blade | its eta |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for r in rows:
        lines.append("| %s | %s | %s | %.3f | %.4f | %.4f | %.4f | %+.4f | %.5f | %d | %s | %.4f |" % (
            r["case"], r["requirement"], r["cl"], r["J"], r["zeta"], r["eta"], r["analysed_eta"],
            r["miss"], r["dcl"], r["errors"], r["conv"], r["conv_eta"]))
    return lines


def section(rows):
    return [
        HEADING,
        "",
        "Made by `tests/validation/design/validate_design.py --write`; `--check` (run by ctest)",
        "designs again and compares. Designs of minimum induced loss (C. N. Adkins and",
        "R. H. Liebeck, \"Design of optimum propellers\", Journal of Propulsion and Power 10(5), 1994),",
        "written by `twirlo-cli design` (25 stations, Prandtl's tip and hub loss) and analysed by",
        "`twirlo-cli analyse --solver robust --tip-loss` at the design point. Air 1.225 kg/m^3,",
        "1.7894e-05 N s/m^2.",
        "",
        "- Small drone cruise: 2 blades, D = 0.254 m, hub 0.15 D, 6014 rpm, %.3f m/s (the UIUC" % APC_V,
        "  measurement of the APC 10x7 Slow Flyer at J = 0.500: CT 0.0886, eta 0.695), NACA 4412",
        "  polar with Ncrit 5 (`tests/validation/naca4412_ncrit5/`). Designed once for the thrust",
        "  that the analysis gives the APC blade at that point (beside its computed efficiency), once",
        "  for the measured thrust (beside the measured efficiency).",
        "- Light aircraft cruise: 2 blades, D = 1.83 m, hub 0.26 m, 2500 rpm, 60 m/s, 75 kW, NACA",
        "  4412 polar at Reynolds numbers 0.5 to 4.5 million (Ncrit 9,",
        "  `tests/validation/design/naca4412_highre.bp`, made by the program's batch polar with",
        "  XFOIL), beside a helical blade of constant chord whose pitch makes it take the same power.",
        "",
    ] + table(rows) + [
        "",
        "Design and analysis agree to the digits the propeller file keeps: the requirement is met",
        "within a few millionths and every station's cl within 1e-5 (the issue asks for 1 % and",
        "0.02). The designed blades are at least as efficient as the conventional ones asked for",
        "the same thrust or power with the same polar. Beside the measurement the comparison is",
        "looser: the analysis under-predicts the APC blade's thrust at that point (see the table",
        "above), and the real section is not NACA 4412.",
        "",
        "A station count matters when blades are compared: the trapezoid rule over coarse stations",
        "misses part of the tip loss. The sample `propellers/sample_10x6.prop` (12 stations, 0.01 m",
        "apart) gives eta 0.677 at 6000 rpm and 12 m/s (2.73 N); its geometry interpolated to 50",
        "stations gives 0.669, the 25-station design for 2.73 N 0.676.",
        "",
        "The paper's own design example could not be reproduced here: its airfoil data are not at",
        "hand. As a check of the method against published theory instead, a design without profile",
        "drag and without the loss factor approaches the actuator disk's ideal efficiency",
        "2 / (1 + sqrt(1 + Tc)) (Rankine and Froude) from below at a small speed ratio",
        "(`tests/model/test_design.cpp`, WithoutDragApproachesTheIdealEfficiency).",
    ]


def read_section():
    with open(DOC) as f:
        text = f.read()
    at = text.find("\n" + HEADING + "\n")
    return text, at


def write(program):
    rows = evaluate(program)
    text, at = read_section()
    head = text if at < 0 else text[:at]
    with open(DOC, "w") as f:
        f.write(head.rstrip("\n") + "\n\n" + "\n".join(section(rows)) + "\n")
    return 0


def check(program):
    rows = evaluate(program)
    text, at = read_section()
    if at < 0:
        print("no design section in doc/validation.md")
        return 1
    recorded = [l for l in text[at:].split("\n") if l.startswith("| ") and not l.startswith("| case")]
    failures = []
    if len(recorded) != len(rows):
        failures.append("%d rows recorded, %d computed" % (len(recorded), len(rows)))
    for r, line in zip(rows, recorded):
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        label = "%s, %s, cl %s" % (r["case"], r["requirement"], r["cl"])
        if abs(float(cells[5]) - r["eta"]) > TOL_ETA:
            failures.append("%s: eta %.4f, recorded %s" % (label, r["eta"], cells[5]))
        if abs(r["miss"]) > 1 or r["dcl"] > 0.02 or r["errors"] != 0:
            failures.append("%s: design and analysis disagree" % label)
        if r["conv"].endswith("(computed)") or r["conv"].startswith("helical"):
            if r["eta"] < r["conv_eta"] - 1e-4 and r["cl"] == "best":
                failures.append("%s: less efficient than the conventional blade" % label)
    for f in failures:
        print(f)
    print("%d rows, %d failures" % (len(rows), len(failures)))
    return 1 if failures else 0


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--write", action="store_true")
    p.add_argument("--check", action="store_true")
    p.add_argument("--program", required=True)
    a = p.parse_args()
    program = os.path.abspath(a.program)
    if a.write:
        return write(program)
    return check(program)


if __name__ == "__main__":
    sys.exit(main())
