"""TWIRLO: propeller analysis by blade element momentum theory (type stub)."""
from typing import Callable, List, Optional, Sequence, Tuple, Union, Dict

import numpy as np
import numpy.typing as npt

__version__: str

ArrayLike = npt.ArrayLike
FloatArray = npt.NDArray[np.float64]
IntArray = npt.NDArray[np.int32]
BoolArray = npt.NDArray[np.bool_]


class Error(Exception):
    """The base of the exceptions twirlo raises."""


class FileError(Error, OSError):
    """A file could not be read or written (filename, reason)."""
    filename: Optional[str]
    reason: str
    def __init__(self, message: str, filename: Optional[str] = ..., reason: str = ...) -> None: ...


class BatchError(Error):
    """A batch did not complete (report, filename, reason)."""
    report: Optional["BatchReport"]
    filename: Optional[str]
    reason: str
    def __init__(self, message: str, report: Optional["BatchReport"] = ...,
                 filename: Optional[str] = ..., reason: str = ...) -> None: ...


class DesignError(Error):
    """A design could not meet its requirement (report, status)."""
    report: Optional["Design"]
    status: str
    def __init__(self, message: str, report: Optional["Design"] = ...,
                 status: str = ...) -> None: ...


class Environment:
    """Air density [kg/m^3], viscosity [N*s/m^2], rpm and velocity [m/s]; a .env file."""
    density: float
    viscosity: float
    rpm: float
    velocity: float
    def __init__(self, density: float = 1.225, viscosity: float = 1.7894e-05,
                 rpm: float = 3000.0, velocity: float = 10.0) -> None: ...
    @staticmethod
    def load(file: str) -> "Environment": ...
    def save(self, file: str) -> None: ...


class Polar:
    """cl and cd over the angle of attack at several Reynolds numbers; a .pol file."""
    def __init__(self, re: ArrayLike = ..., aoa: ArrayLike = ..., cl: ArrayLike = ...,
                 cd: ArrayLike = ...) -> None: ...
    @staticmethod
    def load(file: str) -> "Polar": ...
    def save(self, file: str) -> None: ...
    def coefficients(self, re: float, aoa: float) -> Tuple[float, float, int]: ...
    @property
    def reynolds(self) -> FloatArray: ...
    def table(self) -> Dict[str, FloatArray]: ...
    def __len__(self) -> int: ...


class Airfoil:
    """Name, contour in chord units and polar; a .af file with its .dat and .pol."""
    name: str
    coordinates_file: str
    polar_file: str
    polar: Polar
    def __init__(self, name: str = "new created", polar: Optional[Polar] = None,
                 x: Optional[ArrayLike] = None, y: Optional[ArrayLike] = None,
                 coordinates_file: str = "not set", polar_file: str = "not set") -> None: ...
    @staticmethod
    def load(file: str) -> "Airfoil": ...
    @property
    def file(self) -> Optional[str]: ...
    @property
    def x(self) -> FloatArray: ...
    @property
    def y(self) -> FloatArray: ...
    def set_coordinates(self, x: ArrayLike, y: ArrayLike) -> None: ...
    def save(self, file: str) -> None: ...
    def save_coordinates(self, file: str) -> None: ...
    def load_coordinates(self, file: str) -> None: ...


AirfoilSpec = Union[Airfoil, Polar, str, None]


class Propeller:
    """Name, blades, diameter [m] and stations hub to tip; a .prop file."""
    name: str
    blades: int
    diameter: float
    chord: FloatArray
    angle: FloatArray
    offset_x: FloatArray
    offset_y: FloatArray
    airfoils: List[Airfoil]
    def __init__(self, radius: ArrayLike, chord: ArrayLike, angle: ArrayLike,
                 diameter: Optional[float] = None, blades: int = 2, name: str = "not set",
                 airfoils: Union[AirfoilSpec, Sequence[AirfoilSpec]] = None,
                 offset_x: Optional[ArrayLike] = None,
                 offset_y: Optional[ArrayLike] = None) -> None: ...
    @staticmethod
    def load(file: str) -> "Propeller": ...
    def save(self, file: str) -> None: ...
    @property
    def stations(self) -> int: ...
    @property
    def radius(self) -> FloatArray: ...
    @property
    def has_polar(self) -> List[bool]: ...
    def copy(self) -> "Propeller": ...
    def __len__(self) -> int: ...


class StationTable:
    """Stations hub to tip: geometry per station, results of shape points + (stations,)."""
    radius: FloatArray
    chord: FloatArray
    angle: FloatArray
    thrust: FloatArray
    torque: FloatArray
    reynolds: FloatArray
    aoa: FloatArray
    cl: FloatArray
    error: IntArray
    extended: BoolArray


class Analysis:
    """Totals of the points, each an array of the points' shape."""
    rpm: FloatArray
    velocity: FloatArray
    thrust: FloatArray
    torque: FloatArray
    power: FloatArray
    adv_ratio: FloatArray
    efficiency: FloatArray
    ct: FloatArray
    cp: FloatArray
    errors: IntArray
    extended: IntArray
    stations: Optional[StationTable]
    @property
    def shape(self) -> Tuple[int, ...]: ...


class JobReport:
    job: int
    file_kind: str
    file: str
    state: str
    file_state: str
    computed: str
    problems: List[str]
    @property
    def text(self) -> str: ...


class BatchReport:
    jobs: List[JobReport]
    cancelled: bool
    stopped: str
    @property
    def clean(self) -> bool: ...
    @property
    def text(self) -> str: ...
    @property
    def problems_text(self) -> str: ...


def analyse(prop: Propeller, env: Optional[Environment] = None, rpm: Optional[ArrayLike] = None,
            velocity: Optional[ArrayLike] = None, *, solver: str = "fixed-point",
            tip_loss: bool = False, extend_polar: bool = False, stations: bool = True,
            jobs: int = 0) -> Analysis: ...


def grid(start: float, stop: float, steps: int) -> FloatArray: ...


Progress = Callable[[int, int, int, int], object]


def batch(file: str, *, solver: str = "fixed-point", tip_loss: bool = False,
          extend_polar: bool = False, jobs: int = 0, check: bool = True,
          progress: Optional[Progress] = None) -> BatchReport: ...


def polars(file: str, *, jobs: int = 0, timeout: float = 0.0, check: bool = True,
           progress: Optional[Progress] = None) -> BatchReport: ...


class Motor:
    """kv [rpm/V], resistance [ohm], no_load_current and max_current [A]; a .mot file."""
    name: str
    kv: float
    resistance: float
    no_load_current: float
    max_current: float
    def __init__(self, name: str = "not set", kv: float = 1000.0, resistance: float = 0.1,
                 no_load_current: float = 0.5, max_current: float = 0.0) -> None: ...
    @staticmethod
    def load(file: str) -> "Motor": ...
    def save(self, file: str) -> None: ...
    def no_load_rpm(self, volts: float, throttle: float = 1.0,
                    battery_resistance: float = 0.0) -> float: ...


class Match:
    """Operating points of motor and propeller, each an array of the velocities' shape."""
    velocity: FloatArray
    matched: BoolArray
    outcome: npt.NDArray[np.str_]
    message: npt.NDArray[np.str_]
    rpm: FloatArray
    thrust: FloatArray
    torque: FloatArray
    shaft_power: FloatArray
    voltage: FloatArray
    current: FloatArray
    electric_power: FloatArray
    motor_efficiency: FloatArray
    prop_efficiency: FloatArray
    total_efficiency: FloatArray
    grams_per_watt: FloatArray
    over_limit: BoolArray
    failed_stations: IntArray
    balance: FloatArray
    analysed_from: FloatArray
    analysed_to: FloatArray
    no_load_rpm: float
    @property
    def shape(self) -> Tuple[int, ...]: ...


def match(prop: Propeller, motor: Motor, env: Optional[Environment] = None,
          velocity: Optional[ArrayLike] = None, *, volts: float, throttle: float = 1.0,
          battery_resistance: float = 0.0, solver: str = "fixed-point", tip_loss: bool = False,
          extend_polar: bool = False, jobs: int = 0) -> Match: ...


class Design:
    """The report of a design; propeller: the designed Propeller or None."""
    status: str
    message: str
    station: int
    passes: int
    zeta: float
    thrust: float
    torque: float
    power: float
    advance_ratio: float
    efficiency: float
    ct: float
    cp: float
    stations: Dict[str, FloatArray]
    text: str
    propeller: Optional[Propeller]


def design(airfoil: str, *, blades: int, diameter: float, rpm: float, velocity: float,
           thrust: Optional[float] = None, power: Optional[float] = None,
           cl: Union[float, str, ArrayLike, None] = None, cl_file: Optional[str] = None,
           hub: Optional[float] = None, stations: int = 25, loss: bool = True,
           name: str = "MIL design", env: Optional[Environment] = None,
           density: Optional[float] = None, viscosity: Optional[float] = None,
           check: bool = True) -> Design: ...


def import_geometry(file: str, *, airfoil: str, diameter: Union[float, str, None] = None,
                    blades: Optional[int] = None, format: str = "detect",
                    stations: Optional[int] = None, name: Optional[str] = None,
                    pitch_offset: float = 0.0, flat_side: bool = False) -> Propeller: ...
