"""The Python module against twirlo-cli: the same numbers, array shapes and
broadcasting, files, exceptions, failed stations as data, cancelling."""
import _thread
import os
import re
import threading
import time
from pathlib import Path

import numpy as np
import pytest

import twirlo
from conftest import SOURCE, cli

PROP = "propellers/sample_10x6.prop"
ENV = "environments/sample.env"
APC = "propellers/apc10x7sf.prop"
TOTALS = ["rpm", "velocity", "thrust", "torque", "power", "adv_ratio", "efficiency", "ct", "cp",
          "errors"]
STATIONS = ["radius", "chord", "angle", "thrust", "torque", "reynolds", "aoa", "cl", "error"]


def g(value):
    """A number as the files and twirlo-cli write it (printf's %g, with the sign of a nan)."""
    if np.isnan(value):
        return "-nan" if np.signbit(value) else "nan"
    return "%g" % value


def csv_rows(text):
    return [line.split(";") for line in text.strip().splitlines()[1:]]


def totals_row(r, index=()):
    return [g(getattr(r, name)[index]) for name in TOTALS]


# The analysis options as twirlo-cli takes them, and as analyse takes them.
OPTIONS = [
    ([], {}),
    (["--solver=robust"], {"solver": "robust"}),
    (["--tip-loss"], {"tip_loss": True}),
    (["--extend-polar", "--solver=robust", "--tip-loss"],
     {"solver": "robust", "tip_loss": True, "extend_polar": True}),
]


@pytest.mark.parametrize("cli_options,options", OPTIONS)
@pytest.mark.parametrize("prop_file,rpm,velocity",
                         [(PROP, 6000, 15), (PROP, 9000, 1), (APC, 5000, 8), (APC, 4000, 0)])
def test_one_point_equals_the_command_line(workdir, cli_options, options, prop_file, rpm,
                                           velocity):
    # velocity 0 without the robust solver: failed stations, as data
    out = cli("analyse", prop_file, ENV, "--rpm", rpm, "--velocity", velocity, "--csv",
              "--stations", *cli_options, check=False).stdout
    totals, stations = out.split("\n\n")
    r = twirlo.analyse(twirlo.Propeller(prop_file), twirlo.Environment(ENV), rpm, velocity,
                       **options)
    assert r.shape == ()
    assert [totals_row(r)] == csv_rows(totals)
    table = [[g(getattr(r.stations, name)[k]) for name in STATIONS]
             for k in range(len(r.stations.radius))]
    assert table == csv_rows(stations)


def test_arrays_give_the_numbers_of_single_points_to_the_last_bit(workdir):
    prop, env = twirlo.Propeller(APC), twirlo.Environment(ENV)
    rpm = np.array([[3000.0], [5500.0], [8000.0]])
    velocity = np.linspace(0, 20, 7)
    for options in ({}, {"solver": "robust", "tip_loss": True}):
        grid = twirlo.analyse(prop, env, rpm, velocity, **options)
        one_worker = twirlo.analyse(prop, env, rpm, velocity, jobs=1, **options)
        for i in range(3):
            for j in range(7):
                single = twirlo.analyse(prop, env, rpm[i, 0], velocity[j], **options)
                for name in TOTALS:
                    assert getattr(grid, name)[i, j] == getattr(single, name) or \
                        np.isnan(getattr(single, name))
                assert np.array_equal(grid.stations.thrust[i, j], single.stations.thrust)
        for name in TOTALS:
            assert np.array_equal(getattr(grid, name), getattr(one_worker, name), equal_nan=True)


def test_a_batch_and_analyse_over_its_grid_write_the_same_rows(workdir):
    Path("apc.ba").write_text(f"1\n\n{APC}\n{ENV}\nuserdata/apc.csv\n4000\n21\n7000\n2\n11\n12\n")
    cli("batch", "apc.ba")
    by_cli = Path("userdata/apc.csv").read_text()
    Path("userdata/apc.csv").unlink()
    report = twirlo.batch("apc.ba")
    assert report.clean and report.jobs[0].state == "done"
    assert Path("userdata/apc.csv").read_text() == by_cli

    r = twirlo.analyse(twirlo.Propeller(APC), twirlo.Environment(ENV),
                       rpm=twirlo.grid(4000, 7000, 21)[:, None],
                       velocity=twirlo.grid(2, 12, 11))
    assert r.shape == (21, 11)
    rows = [totals_row(r, np.unravel_index(k, r.shape)) for k in range(r.thrust.size)]
    assert rows == csv_rows(by_cli)


@pytest.mark.parametrize("rpm,velocity,shape", [
    (5000, 10, ()),
    ([4000, 5000, 6000], 10, (3,)),
    (5000, np.zeros((2, 4)) + 5, (2, 4)),
    (np.array([[4000], [6000]]), [1, 5, 10], (2, 3)),
    ([], 5, (0,)),
])
def test_rpm_and_velocity_broadcast(workdir, rpm, velocity, shape):
    prop = twirlo.Propeller(PROP)
    r = twirlo.analyse(prop, twirlo.Environment(ENV), rpm, velocity)
    for name in TOTALS + ["extended"]:
        assert getattr(r, name).shape == shape, name
    assert r.stations.thrust.shape == shape + (prop.stations,)
    assert r.stations.radius.shape == (prop.stations,)
    assert np.array_equal(r.rpm, np.broadcast_to(rpm, shape))
    assert twirlo.analyse(prop, rpm=rpm, velocity=velocity, stations=False).stations is None


def test_rpm_and_velocity_of_shapes_that_do_not_broadcast_are_refused(workdir):
    with pytest.raises(ValueError):
        twirlo.analyse(twirlo.Propeller(PROP), rpm=[1000, 2000, 3000], velocity=[1, 2])


def test_the_environment_gives_what_is_not_given(workdir):
    prop, env = twirlo.Propeller(PROP), twirlo.Environment(ENV)
    r = twirlo.analyse(prop, env)
    assert (float(r.rpm), float(r.velocity)) == (env.rpm, env.velocity)
    default = twirlo.analyse(prop)
    assert (float(default.rpm), float(default.velocity)) == (3000, 10)


def test_a_propeller_built_from_arrays_analyses_as_its_file(workdir):
    loaded = twirlo.Propeller(PROP)
    foils = loaded.airfoils
    # airfoils given in the arrays' order, the arrays from tip to hub
    built = twirlo.Propeller(loaded.radius[::-1], loaded.chord[::-1], loaded.angle[::-1],
                             diameter=loaded.diameter, blades=loaded.blades,
                             airfoils=[twirlo.Polar(**f.polar.table()) for f in foils[::-1]])
    assert np.array_equal(built.radius, loaded.radius)
    a = twirlo.analyse(loaded, rpm=[3000, 6000], velocity=12)
    b = twirlo.analyse(built, rpm=[3000, 6000], velocity=12)
    assert np.array_equal(a.thrust, b.thrust) and np.array_equal(a.power, b.power)


def test_files_are_saved_and_read_back(workdir):
    prop = twirlo.Propeller(PROP)
    prop.save("userdata/copy.prop")
    assert Path("userdata/copy.prop").read_text() == Path(PROP).read_text()
    env = twirlo.Environment(density=1.2, viscosity=1.8e-5, rpm=4321, velocity=7.5)
    env.save("userdata/e.env")
    assert Path("userdata/e.env").read_text() == "1.2\n1.8e-05\n4321\n7.5\n"
    assert repr(twirlo.Environment.load("userdata/e.env")) == repr(env)
    pol = twirlo.Polar([50000, 50000, 100000], [0, 5, 0], [0.2, 0.7, 0.25], [0.01, 0.02, 0.009])
    pol.save("userdata/p.pol")
    back = twirlo.Polar("userdata/p.pol")
    assert len(back) == 3 and list(back.reynolds) == [50000, 100000]
    cl, cd, code = back.coefficients(50000, 2.5)
    assert (cl, cd, code) == (pytest.approx(0.45), pytest.approx(0.015), 0)
    assert back.coefficients(200000, 0)[2] == 1
    foil = twirlo.Airfoil("airfoils/naca4412.af")
    assert foil.file == "airfoils/naca4412.af" and len(foil.x) == len(foil.y) > 10
    foil.save_coordinates("userdata/c.dat")
    again = twirlo.Airfoil(name="c", polar=pol)
    again.load_coordinates("userdata/c.dat")
    assert np.allclose(again.x, foil.x, rtol=1e-5, atol=1e-6)  # written with six digits


def test_a_station_without_a_polar_fails_as_data(workdir):
    prop = twirlo.Propeller(PROP)
    foils = prop.airfoils
    foils[3] = None
    prop.airfoils = foils
    r = twirlo.analyse(prop, rpm=[5000, 6000], velocity=10)
    assert list(r.errors) == [1, 1]
    assert list(r.stations.error[0]).count(4) == 1 and r.stations.error[0, 3] == 4


@pytest.mark.parametrize("make,kind,reason", [
    (lambda: twirlo.Propeller("missing.prop"), "propeller file", "No such file or directory"),
    (lambda: twirlo.Propeller("propellers"), "propeller file", "Is a directory"),
    (lambda: twirlo.Environment("missing.env"), "environment file", "No such file or directory"),
    (lambda: twirlo.Polar("missing.pol"), "polar file", "No such file or directory"),
    (lambda: twirlo.Airfoil("missing.af"), "airfoil file", "No such file or directory"),
    (lambda: twirlo.batch("missing.ba"), "batch-analysis file", "No such file or directory"),
    (lambda: twirlo.polars("missing.bp"), "batch-polar file", "No such file or directory"),
    (lambda: twirlo.Propeller(PROP).save("nowhere/x.prop"), "propeller file",
     "No such file or directory"),
])
def test_file_failures_raise_with_file_and_reason(workdir, make, kind, reason):
    with pytest.raises(twirlo.FileError) as caught:
        make()
    e = caught.value
    assert isinstance(e, OSError) and isinstance(e, twirlo.Error)
    assert e.reason == reason
    assert str(e) == f'cannot {"write" if "nowhere" in e.filename else "read"} the {kind} ' \
                     f'"{e.filename}": {reason}'


def test_a_failed_batch_job_raises_with_its_report(workdir):
    Path("bad.ba").write_text(f"2\n\nmissing.prop\n{ENV}\nuserdata/a.csv\n1000\n2\n2000\n1\n2\n2\n"
                              f"\n{PROP}\n{ENV}\nuserdata/b.csv\n1000\n2\n2000\n1\n2\n2\n")
    with pytest.raises(twirlo.BatchError) as caught:
        twirlo.batch("bad.ba")
    e = caught.value
    assert e.filename == "userdata/a.csv" and "missing.prop" in e.reason
    assert [j.state for j in e.report.jobs] == ["failed", "done"]
    report = twirlo.batch("bad.ba", check=False)
    assert not report.clean and report.jobs[1].file_state == "written"


def test_wrong_arguments_raise(workdir):
    prop = twirlo.Propeller(PROP)
    with pytest.raises(ValueError):
        twirlo.analyse(prop, solver="newton")
    with pytest.raises(ValueError):
        prop.angle = [1, 2, 3]
    with pytest.raises(ValueError):
        twirlo.Propeller([0.1, 0.1], [0.02, 0.02], [20, 20])
    with pytest.raises(ValueError):
        twirlo.Polar([1, 2], [0], [0], [0])


def interrupt_after(seconds):
    """Ctrl-C as the user gives it: SIGINT to the interpreter's main thread."""
    timer = threading.Timer(seconds, _thread.interrupt_main)
    timer.start()
    return timer


def test_ctrl_c_stops_analyse(workdir):
    prop = twirlo.Propeller(APC)
    rpm = np.linspace(3000, 8000, 400)[:, None]
    velocity = np.linspace(0, 20, 400)
    start = time.monotonic()
    twirlo.analyse(prop, rpm=rpm[:10], velocity=velocity, jobs=1)
    whole = (time.monotonic() - start) * 40  # the whole grid on one worker
    interrupt_after(0.2)
    start = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        twirlo.analyse(prop, rpm=rpm, velocity=velocity, jobs=1)
    assert time.monotonic() - start < whole / 2


def test_ctrl_c_stops_a_batch_after_the_points_in_progress(workdir):
    Path("big.ba").write_text(f"1\n\n{APC}\n{ENV}\nuserdata/big.csv\n3000\n400\n8000\n0\n400\n20\n")
    seen = []

    def progress(*where):  # Ctrl-C at the first report
        seen.append(where)
        if len(seen) == 1:
            _thread.interrupt_main()

    with pytest.raises(KeyboardInterrupt):
        twirlo.batch("big.ba", progress=progress)
    rows = Path("userdata/big.csv").read_text().splitlines()[1:]
    assert 0 < len(rows) < 400 * 400
    assert seen[0][:2] == (1, 1) and seen[0][3] == 400 * 400


def test_the_module_knows_its_version_and_stub(workdir):
    out = cli("--version").stdout
    assert twirlo.__version__ in out
    stub = Path(twirlo.__file__).with_name("twirlo.pyi")
    assert stub.exists()
    public = {n for n in dir(twirlo) if not n.startswith("_")}
    text = stub.read_text()
    for name in public:
        assert re.search(rf"^(class|def) {name}\b", text, re.M), name


def test_polars_writes_the_polar_twirlo_cli_writes(workdir):
    # one Reynolds number, a few angles: a small case for the real XFOIL
    Path("small.bp").write_text("1\n\n./airfoils/coordinates/naca4412.dat\nuserdata/a.pol\n100\n1\n"
                                "9\n100\n100000\n1\n100000\n0\n3\n2\n1\n")
    cli("polars", "small.bp")
    by_cli = Path("userdata/a.pol").read_text()
    Path("userdata/a.pol").unlink()
    seen = []
    report = twirlo.polars("small.bp", progress=lambda *p: seen.append(p))
    assert report.clean and report.jobs[0].file_state == "written"
    assert Path("userdata/a.pol").read_text() == by_cli
    assert len(twirlo.Polar("userdata/a.pol")) > 3


def test_a_polar_job_without_coordinates_raises_and_writes_nothing(workdir):
    Path("bad.bp").write_text("1\n\nmissing.dat\nuserdata/b.pol\n100\n1\n9\n100\n100000\n1\n"
                              "100000\n0\n3\n2\n1\n")
    with pytest.raises(twirlo.BatchError) as caught:
        twirlo.polars("bad.bp")
    assert caught.value.report.jobs[0].state == "failed"
    assert caught.value.filename == "userdata/b.pol"
    assert not Path("userdata/b.pol").exists()
