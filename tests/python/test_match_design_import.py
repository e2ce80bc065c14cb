"""match, design and import_geometry against twirlo-cli match, design and import:
the same numbers and files, arrays of velocities, failures as exceptions or
as data."""
import _thread
import json
import threading
import warnings
from pathlib import Path

import numpy as np
import pytest

import twirlo
from conftest import cli

PROP = "propellers/sample_10x6.prop"
APC = "propellers/apc10x7sf.prop"
ENV = "environments/sample.env"
SMALL = "motors/outrunner_2212_1400kv.mot"
BIG = "motors/outrunner_2820_1000kv.mot"
AIRFOIL = "airfoils/naca4412.af"
UIUC = "propellers/sample_9x6_geom.txt"


def g(value):
    """A number as twirlo-cli prints it."""
    return "%g" % value


# ---- match ----

# twirlo-cli match's JSON keys and the Match's attributes.
MATCH_KEYS = {"rpm": "rpm", "thrust": "thrust", "torque": "torque",
              "shaft-power": "shaft_power", "current": "current",
              "electric-power": "electric_power", "motor-eff": "motor_efficiency",
              "prop-eff": "prop_efficiency", "total-eff": "total_efficiency",
              "g-per-W": "grams_per_watt"}


@pytest.mark.parametrize("prop_file,motor_file,velocities,cli_options,options", [
    # velocity 0 with the fixed-point solver: no point, as data
    (APC, BIG, [0, 5, 10, 15], [], {}),
    (APC, BIG, [0, 4, 12], ["--solver=robust", "--tip-loss"],
     {"solver": "robust", "tip_loss": True}),
    (PROP, SMALL, [2, 8, 20],
     ["--throttle=0.7", "--battery-resistance=0.05", "--extend-polar"],
     {"throttle": 0.7, "battery_resistance": 0.05, "extend_polar": True}),
    # at 30 m/s the air drives the propeller faster than the motor turns it;
    # at 40 m/s the analysis fails
    (APC, SMALL, [1, 20, 30, 40], ["--throttle=0.5"], {"throttle": 0.5}),
])
def test_match_gives_the_points_of_the_command_line(workdir, prop_file, motor_file, velocities,
                                                    cli_options, options):
    # one run per velocity: the command line's lists are evenly spaced
    points = []
    for v in velocities:
        out = json.loads(cli("match", prop_file, ENV, motor_file, "--volts=11.1", "--json",
                             f"--velocity={v}", *cli_options, check=False).stdout)
        points += out["propellers"][0]["points"]
    r = twirlo.match(twirlo.Propeller(prop_file), twirlo.Motor(motor_file),
                     twirlo.Environment(ENV), velocities, volts=11.1, **options)
    assert r.shape == (len(velocities),)
    for k, p in enumerate(points):
        assert bool(r.matched[k]) == p["matched"]
        if not p["matched"]:
            assert r.outcome[k] != "matched"
            assert ("too strong" in p["problem"]) == (r.outcome[k] == "motor_too_strong")
            assert p["problem"].startswith(str(r.message[k]))
            assert np.isnan(r.rpm[k]) and np.isnan(r.thrust[k])
            continue
        assert r.outcome[k] == "matched"
        for key, name in MATCH_KEYS.items():
            assert g(getattr(r, name)[k]) == g(p[key]), name
        assert bool(r.over_limit[k]) == p["over-limit"]
        assert r.failed_stations[k] == p["failed-stations"]
        assert abs(r.balance[k]) <= 1e-4  # the tolerance of a matched point
    assert g(r.no_load_rpm) == g(out["supply"]["no-load-rpm"])


def test_match_takes_velocities_of_any_shape_and_the_polars_the_stations_hold(workdir):
    prop, motor, env = twirlo.Propeller(APC), twirlo.Motor(BIG), twirlo.Environment(ENV)
    velocity = np.array([[3.0, 6.0, 9.0], [12.0, 15.0, 18.0]])
    grid = twirlo.match(prop, motor, env, velocity, volts=11.1)
    assert grid.shape == (2, 3) and grid.rpm.shape == (2, 3) and grid.outcome.shape == (2, 3)
    one_worker = twirlo.match(prop, motor, env, velocity.ravel(), volts=11.1, jobs=1)
    assert np.array_equal(grid.rpm.ravel(), one_worker.rpm, equal_nan=True)
    assert np.array_equal(grid.thrust.ravel(), one_worker.thrust, equal_nan=True)
    single = twirlo.match(prop, motor, env, 12.0, volts=11.1)
    assert single.shape == () and single.thrust == grid.thrust[1, 0]
    # env's velocity when none is given
    assert float(twirlo.match(prop, motor, env, volts=11.1).velocity) == env.velocity
    # the same propeller built from arrays, its polars in memory only
    built = twirlo.Propeller(prop.radius, prop.chord, prop.angle, diameter=prop.diameter,
                             blades=prop.blades,
                             airfoils=[twirlo.Polar(**f.polar.table()) for f in prop.airfoils])
    again = twirlo.match(built, motor, env, velocity, volts=11.1)
    assert np.array_equal(again.thrust, grid.thrust, equal_nan=True)
    assert np.array_equal(again.current, grid.current, equal_nan=True)


def test_motor_files_and_values(workdir):
    motor = twirlo.Motor(BIG)
    assert (motor.name, motor.kv, motor.resistance, motor.no_load_current, motor.max_current) == \
        ("outrunner 2820, 1000 rpm/V", 1000, 0.06, 1, 30)
    motor.save("userdata/copy.mot")
    assert Path("userdata/copy.mot").read_text() == Path(BIG).read_text()
    built = twirlo.Motor(name="outrunner 2820, 1000 rpm/V", kv=1000, resistance=0.06,
                         no_load_current=1, max_current=30)
    assert built == twirlo.Motor.load("userdata/copy.mot")
    # the speed of the unloaded motor: Kv (U - I0 R) as the model has it
    assert motor.no_load_rpm(10) == pytest.approx(1000 * (10 - 1 * 0.06))


@pytest.mark.parametrize("make,error,text", [
    (lambda: twirlo.Motor("missing.mot"), twirlo.FileError,
     'cannot read the motor file "missing.mot": No such file or directory'),
    (lambda: twirlo.Motor("bad.mot"), twirlo.FileError,
     'the motor file "bad.mot" is no motor file: '),
    (lambda: twirlo.Motor(BIG).save("nowhere/m.mot"), twirlo.FileError,
     'cannot write the motor file "nowhere/m.mot": No such file or directory'),
    (lambda: twirlo.Motor(kv=-5), ValueError, "invalid motor: "),
    (lambda: twirlo.match(twirlo.Propeller(PROP), twirlo.Motor(SMALL), volts=0), ValueError,
     "invalid supply: "),
    (lambda: twirlo.match(twirlo.Propeller(PROP), twirlo.Motor(SMALL), volts=11.1, throttle=1.5),
     ValueError, "invalid supply: "),
    (lambda: twirlo.match(twirlo.Propeller(PROP), twirlo.Motor(SMALL), volts=11.1,
                          solver="newton"), ValueError, "invalid solver"),
])
def test_motor_and_match_failures_raise(workdir, make, error, text):
    Path("bad.mot").write_text("a motor\n1000\n-0.1\n0.5\n10\n")
    with pytest.raises(error) as caught:
        make()
    assert str(caught.value).startswith(text)
    if error is twirlo.FileError:
        assert caught.value.filename in str(caught.value) and caught.value.reason


def test_ctrl_c_stops_match(workdir):
    prop, motor = twirlo.Propeller(APC), twirlo.Motor(BIG)
    velocity = np.linspace(1, 20, 2000)
    timer = threading.Timer(0.3, _thread.interrupt_main)
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        twirlo.match(prop, motor, velocity=velocity, volts=11.1, jobs=1)
    timer.join()


# ---- design ----

DESIGN = ["--blades=2", "--diameter=0.254", "--rpm=6000", "--velocity=15"]
DESIGN_ARGS = {"blades": 2, "diameter": 0.254, "rpm": 6000, "velocity": 15}
DESIGN_TOTALS = ["zeta", "efficiency", "thrust", "torque", "power", "advance_ratio", "ct", "cp"]


@pytest.mark.parametrize("cli_options,options", [
    (["--thrust=5", "--cl=0.6"], {"thrust": 5, "cl": 0.6}),
    (["--power=80", "--cl=best", "--blades=3", "--hub=0.03", "--stations=12"],
     {"power": 80, "cl": "best", "blades": 3, "hub": 0.03, "stations": 12}),
    (["--thrust=4", "--cl-file=cl.txt", "--no-loss", "--env", ENV],
     {"thrust": 4, "cl": [[0.2, 0.7], [1.0, 0.45]], "loss": False,
      "env": twirlo.Environment(density=1.1, viscosity=1.6e-05)}),
    (["--thrust=4", "--cl-file=cl.txt", "--density=1.0"],
     {"thrust": 4, "cl_file": "cl.txt", "density": 1.0}),
])
def test_design_gives_the_propeller_and_report_of_the_command_line(workdir, cli_options, options):
    Path("cl.txt").write_text("# r/R cl\n0.2 0.7\n1.0 0.45\n")
    Path(ENV).write_text("1.1\n1.6e-05\n6000\n15\n")
    out = cli("design", "userdata/cli.prop", *DESIGN, *cli_options, "--airfoil", AIRFOIL,
              "--json").stdout
    by_cli = json.loads(out)
    d = twirlo.design(AIRFOIL, **{**DESIGN_ARGS, **options, "name": "cli"})
    assert d.status == by_cli["status"] == "designed"
    for name in DESIGN_TOTALS:
        assert g(getattr(d, name)) == g(by_cli[name]), name
    for name in by_cli["stations"][0]:
        assert [g(v) for v in d.stations[name]] == [g(s[name]) for s in by_cli["stations"]], name
    d.propeller.save("userdata/py.prop")
    assert Path("userdata/py.prop").read_text() == Path("userdata/cli.prop").read_text()
    assert all(d.propeller.has_polar)
    printed = cli("design", "userdata/cli.prop", *DESIGN, *cli_options, "--airfoil",
                  AIRFOIL).stdout
    assert d.text == printed


@pytest.mark.parametrize("cli_options,options,status", [
    (["--thrust=500", "--cl=0.6"], {"thrust": 500, "cl": 0.6}, "thrust_unattainable"),
    (["--thrust=5", "--cl=3"], {"thrust": 5, "cl": np.int64(3)}, "cl_unattainable"),
    (["--thrust=5", "--cl=0.6", "--velocity=0"], {"thrust": 5, "cl": 0.6, "velocity": 0},
     "static_design"),
])
def test_a_design_that_cannot_be_made_raises_or_is_data(workdir, cli_options, options, status):
    done = cli("design", "userdata/no.prop", *DESIGN, *cli_options, "--airfoil", AIRFOIL,
               "--json", check=False)
    assert done.returncode == 1 and not Path("userdata/no.prop").exists()
    by_cli = json.loads(done.stdout)
    with pytest.raises(twirlo.DesignError) as caught:
        twirlo.design(AIRFOIL, **{**DESIGN_ARGS, **options})
    e = caught.value
    assert isinstance(e, twirlo.Error)
    assert e.status == e.report.status == by_cli["status"] == status
    assert str(e) == "no propeller designed: " + by_cli["message"]
    d = twirlo.design(AIRFOIL, **{**DESIGN_ARGS, **options}, check=False)
    assert d.status == status and d.propeller is None and d.message == by_cli["message"]
    assert d.station == by_cli.get("station", 0)


@pytest.mark.parametrize("args,error,text", [
    ({"airfoil": "missing.af", "thrust": 5, "cl": 0.6}, twirlo.FileError,
     'cannot read the airfoil file "missing.af": No such file or directory'),
    ({"airfoil": "nopolar.af", "thrust": 5, "cl": 0.6}, twirlo.FileError,
     'cannot read the polar file (named in "nopolar.af") "missing.pol": No such file'),
    ({"thrust": 5, "cl_file": "missing.txt"}, twirlo.FileError,
     'cannot read the cl file "missing.txt": No such file or directory'),
    ({"thrust": 5, "cl_file": "bad.txt"}, twirlo.FileError,
     'the cl file "bad.txt" line 2: each line two numbers'),
    ({"thrust": 5, "power": 50, "cl": 0.6}, ValueError, "give one of thrust and power"),
    ({"thrust": 5}, ValueError, "give one of cl and cl_file"),
    ({"thrust": 5, "cl": "most"}, ValueError, 'invalid cl "most"'),
    ({"thrust": 5, "cl": 0.6, "diameter": -1}, ValueError, "invalid diameter"),
    ({"thrust": 5, "cl": 0.6, "stations": 3}, ValueError, "invalid stations"),
    ({"thrust": 5, "cl": [[0.5, 0.6], [0.2, 0.5]]}, ValueError, "invalid design cl list"),
    ({"thrust": 5, "cl": [0.6, 0.5]}, ValueError, "cl: a number"),
])
def test_design_failures_raise(workdir, args, error, text):
    Path("nopolar.af").write_text("x\nairfoils/coordinates/naca4412.dat\nmissing.pol\n")
    Path("bad.txt").write_text("0.2 0.7\n0.1 0.5\n")
    args = {"airfoil": AIRFOIL, **DESIGN_ARGS, **args}
    with pytest.raises(error) as caught:
        twirlo.design(args.pop("airfoil"), **args)
    assert str(caught.value).startswith(text)


# ---- import_geometry ----

CSV = "beta;r;chord [m]\n37.9;0.02;0.015\n21.0;0.06;0.020\n10.5;0.12;0.010\n"
COLUMNS = ("Test prop\n2  120.0\n0.5 6.0 -0.6 0.6\n0.012 -0.3 0.01\n0.009 0.0 0.5\n"
           "100000 -0.5\n0.001 0.001 1.0\n0.0 0.0 2.0\n20.0 15.0 37.9\n60.0 20.0 21.0\n"
           "120.0 10.0 10.5\n")


@pytest.mark.parametrize("table,cli_options,options", [
    (UIUC, ["--blades=2"], {"blades": 2}),
    (UIUC, ["--blades=3", "--stations=12", "--flat-side", "--name=X", "--diameter=10in"],
     {"blades": 3, "stations": 12, "flat_side": True, "name": "X", "diameter": "10in"}),
    ("blade.csv", ["--blades=2", "--diameter=0.24", "--format=csv", "--pitch-offset=1.5"],
     {"blades": 2, "diameter": 0.24, "format": "csv", "pitch_offset": 1.5}),
    ("blade.txt", [], {}),  # a columns file gives name, blades and diameter
])
def test_import_makes_the_propeller_of_the_command_line(workdir, table, cli_options, options):
    Path("blade.csv").write_text(CSV)
    Path("blade.txt").write_text(COLUMNS)
    cli("import", table, "userdata/cli.prop", "--airfoil", AIRFOIL, *cli_options)
    prop = twirlo.import_geometry(table, airfoil=AIRFOIL, **options)
    assert all(prop.has_polar)
    prop.save("userdata/py.prop")
    assert Path("userdata/py.prop").read_text() == Path("userdata/cli.prop").read_text()


@pytest.mark.parametrize("table,options,error,text,reason", [
    ("missing.txt", {"blades": 2}, twirlo.FileError,
     'cannot read the geometry table "missing.txt"', "No such file or directory"),
    ("bad.txt", {"blades": 2, "diameter": 0.2}, twirlo.FileError,
     '"bad.txt": line 3: ', "line 3: "),
    (PROP, {"blades": 2}, twirlo.FileError, f'"{PROP}": not a geometry table', "not a geometry"),
    (UIUC, {"blades": 2, "airfoil": "polars/naca4412.pol"}, twirlo.FileError,
     '"polars/naca4412.pol" looks like a polar file', '"polars/naca4412.pol" looks like'),
    (UIUC, {"blades": 2, "airfoil": "nocoords.af", "flat_side": True}, twirlo.FileError,
     'cannot read the coordinates file "missing.dat" (named in "nocoords.af")',
     "No such file or directory; flat_side needs the section's contour"),
    (UIUC, {}, ValueError, "no blade count", None),
    (UIUC, {"blades": 2, "format": "xml"}, ValueError, 'invalid format "xml"', None),
    (UIUC, {"blades": 2, "diameter": "ten"}, ValueError, 'invalid diameter "ten"', None),
    (UIUC, {"blades": 0}, ValueError, "invalid blades", None),
    (UIUC, {"blades": 2, "diameter": [0.2]}, TypeError, "", None),
])
def test_import_failures_raise(workdir, table, options, error, text, reason):
    Path("bad.txt").write_text("r/R c/R beta\n0.2 0.1 30\n0.5 0 20\n0.9 0.05 12\n")
    Path("nocoords.af").write_text("x\nmissing.dat\npolars/naca4412.pol\n")
    options = {"airfoil": AIRFOIL, **options}
    with pytest.raises(error) as caught:
        twirlo.import_geometry(table, **options)
    assert str(caught.value).startswith(text)
    if reason is not None:
        assert caught.value.reason.startswith(reason)
        assert caught.value.filename in str(caught.value)


def test_import_warns_when_the_airfoil_cannot_be_read(workdir):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        prop = twirlo.import_geometry(UIUC, airfoil="missing.af", blades=2)
    assert len(caught) == 1 and issubclass(caught[0].category, UserWarning)
    assert str(caught[0].message) == ('cannot read the airfoil file "missing.af": No such file '
                                      'or directory; the stations name it all the same')
    assert not any(prop.has_polar) and prop.stations == 18
