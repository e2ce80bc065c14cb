"""Fixtures of the module's tests: a scratch copy of data/ as the working
directory, and twirlo-cli to compare with. ctest sets TWIRLO_CLI and
TWIRLO_SOURCE_DIR (and PYTHONPATH to the built module)."""
import os
import shutil
import subprocess
from pathlib import Path

import pytest

SOURCE = Path(os.environ.get("TWIRLO_SOURCE_DIR", Path(__file__).resolve().parents[2]))
CLI = os.environ.get("TWIRLO_CLI", str(SOURCE / "build" / "twirlo-cli"))


# XFOIL's display when a polar batch cannot start a private one: the tests'
# X server (ctest's fixture writes its number to this file).
if os.environ.get("TWIRLO_TEST_DISPLAY_FILE") and not os.environ.get("DISPLAY"):
    try:
        os.environ["DISPLAY"] = ":" + Path(os.environ["TWIRLO_TEST_DISPLAY_FILE"]).read_text().strip()
    except OSError:
        pass


@pytest.fixture
def workdir(tmp_path, monkeypatch):
    """A copy of data/ (and of the APC propeller) as the current directory."""
    work = tmp_path / "data"
    shutil.copytree(SOURCE / "data", work)
    shutil.copy(SOURCE / "tests/validation/apc10x7sf/apc10x7sf.prop", work / "propellers")
    monkeypatch.chdir(work)
    return work


def cli(*args, check=True):
    """Runs twirlo-cli in the current directory; its completed process."""
    done = subprocess.run([CLI, *map(str, args)], capture_output=True, text=True)
    if check and done.returncode != 0:
        raise AssertionError(f"twirlo-cli {' '.join(map(str, args))}: {done.stderr}")
    return done
