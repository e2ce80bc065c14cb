#!/usr/bin/python3
"""Matched static points of a motor and the APC 10x7 Slow Flyer, measured and computed.

For the sample motor (data/motors/outrunner_2820_1000kv.mot) on an 11.1 V battery
at part throttle, the static operating point is found twice:

  * measured: the rpm where the motor's torque (three-constant model, M. Drela,
    "First-Order DC Electric Motor Model", MIT 2007) equals the torque of the
    measured propeller, CP(rpm) rho n^2 D^5 / (2 pi), with CP interpolated
    linearly in the UIUC static measurements; solved by bisection here,
  * computed: `twirlo-cli match` with the propeller model of
    tests/validation/apc10x7sf (robust solver, extended polar).

Prints the markdown table of doc/validation.md's motor section.

    motor_match.py [--cli PATH]
"""
import argparse
import math
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DATA = os.path.join(ROOT, "data")
STATIC = os.path.join(HERE, "apc10x7sf", "apcsf_10x7_static_kt0827.txt")
PROP = os.path.join(HERE, "apc10x7sf", "apc10x7sf.prop")
MOTOR = os.path.join(DATA, "motors", "outrunner_2820_1000kv.mot")
RHO, D = 1.225, 0.254
VOLTS, THROTTLES = 11.1, (0.4, 0.45, 0.5, 0.55)


def read_motor():
    with open(MOTOR) as f:
        lines = f.read().splitlines()
    return lines[0], float(lines[1]), float(lines[2]), float(lines[3])


def measured_cp():
    rows = []
    with open(STATIC) as f:
        next(f)
        for line in f:
            rpm, _, cp = map(float, line.split())
            rows.append((rpm, cp))
    return rows


def interpolate(rows, rpm):
    for (r0, c0), (r1, c1) in zip(rows, rows[1:]):
        if r0 <= rpm <= r1:
            return c0 + (c1 - c0) * (rpm - r0) / (r1 - r0)
    raise ValueError("rpm %g outside the measurements" % rpm)


def motor_current(kv, r, us, rpm):
    return (us - rpm / kv) / r


def motor_torque(kv, r, i0, us, rpm):
    return (motor_current(kv, r, us, rpm) - i0) / (kv * 2 * math.pi / 60)


def measured_balance(rows, kv, r, i0, us):
    def excess(rpm):
        n = rpm / 60
        return motor_torque(kv, r, i0, us, rpm) - interpolate(rows, rpm) * RHO * n * n * D ** 5 / (2 * math.pi)
    lo, hi = rows[0][0], rows[-1][0]
    if excess(lo) * excess(hi) > 0:
        return None
    for _ in range(100):
        mid = 0.5 * (lo + hi)
        if excess(lo) * excess(mid) <= 0:
            hi = mid
        else:
            lo = mid
    return 0.5 * (lo + hi)


def computed(cli, throttle):
    out = subprocess.run([cli, "match", PROP, "--motor", MOTOR, "--volts", str(VOLTS),
                          "--throttle", str(throttle), "--velocity", "0", "--solver", "robust",
                          "--extend-polar", "--csv"], cwd=DATA, capture_output=True, text=True,
                         check=True).stdout.splitlines()
    header = out[0].split(";")
    return dict(zip(header, map(float, out[1].split(";"))))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--cli", default=os.path.join(ROOT, "build", "src", "cli", "twirlo-cli"))
    args = ap.parse_args()
    rows = measured_cp()
    _, kv, r, i0 = read_motor()
    print("| throttle | motor voltage [V] | rpm measured | rpm computed | current measured [A] "
          "| current computed [A] | thrust measured [N] | thrust computed [N] |")
    print("|---|---|---|---|---|---|---|---|")
    for t in THROTTLES:
        us = VOLTS * t
        rpm = measured_balance(rows, kv, r, i0, us)
        c = computed(os.path.abspath(args.cli), t)
        # Static thrust of the measured propeller: CT by the same interpolation.
        with open(STATIC) as f:
            next(f)
            ct_rows = [(float(a), float(b)) for a, b, _ in (l.split() for l in f)]
        n = rpm / 60
        thrust = interpolate(ct_rows, rpm) * RHO * n * n * D ** 4
        print("| %g | %.2f | %.0f | %.0f | %.2f | %.2f | %.2f | %.2f |" % (
            t, us, rpm, c["rpm"], motor_current(kv, r, us, rpm), c["current"], thrust, c["thrust"]))


if __name__ == "__main__":
    main()
