"""The worked example of doc/python.md, run as a user would run it."""
import re
from pathlib import Path

import pytest

from conftest import SOURCE


def test_the_blade_angle_optimisation_improves_on_the_start(workdir, capsys):
    pytest.importorskip("scipy")
    doc = (SOURCE / "doc" / "python.md").read_text()
    code = re.search(r"```python\n(.*?)```", doc, re.S).group(1)
    space = {}
    exec(compile(code, "doc/python.md", "exec"), space)
    start, end = space["start"], space["end"]
    assert end.errors == 0
    assert end.efficiency > start.efficiency + 0.01
    assert end.thrust >= start.thrust
    assert Path("userdata/sample_10x6_cruise.prop").exists()
    assert "efficiency 0.679 -> " in capsys.readouterr().out
