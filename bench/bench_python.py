#!/usr/bin/env python3
"""Points per second of the Python module's analyse over arrays against
twirlo-cli batch, on the case of bench_batch.cpp: the APC 10x7 Slow Flyer
(tests/validation/apc10x7sf) with the NACA 4412 sample polar, 4000 to 7000
rpm x 2 to 12 m/s in 101 x 101 points (10,201), in data/ of the source tree.
Both compute the grid with one worker per core; each is timed several times
and its best run counts. Also checks that the numbers are the same.

  PYTHONPATH=build/src/python /usr/bin/python3 bench/bench_python.py \\
      [--cli build/src/cli/twirlo-cli] [--repeat 5] [--jobs 0]
"""
import argparse
import os
import subprocess
import tempfile
import time
from pathlib import Path

import numpy as np

import twirlo

SOURCE = Path(__file__).resolve().parents[1]
STEPS = 101


def g(value):
    """As the results file writes a number (printf's %g, with the sign of a nan)."""
    if np.isnan(value):
        return "-nan" if np.signbit(value) else "nan"
    return "%g" % value


def best_of(repeat, run):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=str(SOURCE / "build" / "src" / "cli" / "twirlo-cli"))
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--jobs", type=int, default=0)
    args = parser.parse_args()

    cli = os.path.abspath(args.cli)
    os.chdir(SOURCE / "data")
    prop_file = SOURCE / "tests/validation/apc10x7sf/apc10x7sf.prop"
    env_file = SOURCE / "data/environments/sample.env"
    points = STEPS * STEPS
    with tempfile.TemporaryDirectory() as scratch:
        ba = Path(scratch) / "apc.ba"
        csv = Path(scratch) / "apc.csv"
        ba.write_text(f"1\n\n{prop_file}\n{env_file}\n{csv}\n4000\n{STEPS}\n7000\n"
                      f"2\n{STEPS}\n12\n")
        command = [cli, "batch", str(ba)] + (["--jobs", str(args.jobs)] if args.jobs > 0 else [])
        cli_time = best_of(args.repeat, lambda: subprocess.run(command, check=True,
                                                               capture_output=True))
        rows = [line.split(";") for line in csv.read_text().splitlines()[1:]]

    prop, env = twirlo.Propeller(str(prop_file)), twirlo.Environment(str(env_file))
    rpm = twirlo.grid(4000, 7000, STEPS)[:, None]
    velocity = twirlo.grid(2, 12, STEPS)
    results = {}

    def analyse(stations):
        results[stations] = twirlo.analyse(prop, env, rpm, velocity, stations=stations,
                                           jobs=args.jobs)

    module_time = best_of(args.repeat, lambda: analyse(True))
    totals_time = best_of(args.repeat, lambda: analyse(False))

    r = results[True]
    names = ["rpm", "velocity", "thrust", "torque", "power", "adv_ratio", "efficiency", "ct",
             "cp", "errors"]
    mine = [[g(getattr(r, n).flat[k]) for n in names] for k in range(points)]
    same = mine == rows

    print(f"{points} points, {args.repeat} runs each, best run:")
    print(f"  twirlo-cli batch:                    {points / cli_time:10.0f} points/s")
    print(f"  twirlo.analyse (with station table): {points / module_time:10.0f} points/s"
          f"  ({100 * cli_time / module_time:.0f} % of twirlo-cli)")
    print(f"  twirlo.analyse (stations=False):     {points / totals_time:10.0f} points/s"
          f"  ({100 * cli_time / totals_time:.0f} % of twirlo-cli)")
    print(f"  same numbers as the results file: {'yes' if same else 'NO'}")
    return 0 if same else 1


if __name__ == "__main__":
    raise SystemExit(main())
