"""Makes JPEG pictures fit a size limit at the highest quality that stays under it."""

import os
from collections.abc import Callable, Sequence
from typing import Literal

import numpy
import numpy.typing

__version__: str

Mode = Literal["standard", "progressive", "optimized", "optimized-progressive"]
Status = Literal["written", "unchanged", "over-target", "skipped", "failed", "stopped"]
Target = int | str
Path = str | os.PathLike[str]

class Stop:
    """A stop request that calls made with stop=... honour; request() is safe from any thread."""
    def __init__(self) -> None: ...
    def request(self) -> None: ...
    @property
    def requested(self) -> bool: ...

class Result:
    """How a picture ended."""
    @property
    def data(self) -> bytes | None: ...
    @property
    def quality(self) -> int: ...
    @property
    def size(self) -> int: ...
    @property
    def status(self) -> Status: ...
    @property
    def reason(self) -> str: ...
    @property
    def detail(self) -> str: ...
    @property
    def shrunk_to(self) -> tuple[int, int] | None: ...

def fit(
    data: bytes | bytearray | memoryview,
    target: Target,
    *,
    mode: Mode = ...,
    grayscale: bool = ...,
    lowest_quality: int | None = ...,
    shrink: bool | int = ...,
    exif: bool = ...,
    coarse_step: int | None = ...,
    dct: Literal["float", "islow", "ifast"] = ...,
    smoothing: int = ...,
    baseline: bool = ...,
    sampling: str = ...,
    quant_tables: tuple[Sequence[int], Sequence[int]] | None = ...,
    pixel_limit: int = ...,
    threads: int = ...,
    progress: Callable[[int, int, bool], object] | None = ...,
    stop: Stop | None = ...,
) -> Result: ...
def fit_pixels(
    array: numpy.typing.NDArray[numpy.uint8],
    target: Target,
    *,
    mode: Mode = ...,
    grayscale: bool = ...,
    lowest_quality: int | None = ...,
    shrink: bool | int = ...,
    coarse_step: int | None = ...,
    dct: Literal["float", "islow", "ifast"] = ...,
    smoothing: int = ...,
    baseline: bool = ...,
    sampling: str = ...,
    quant_tables: tuple[Sequence[int], Sequence[int]] | None = ...,
    pixel_limit: int = ...,
    threads: int = ...,
    progress: Callable[[int, int, bool], object] | None = ...,
    stop: Stop | None = ...,
) -> Result: ...
def fit_file(
    src: Path,
    dst: Path | None,
    target: Target,
    *,
    mode: Mode = ...,
    grayscale: bool = ...,
    lowest_quality: int | None = ...,
    shrink: bool | int = ...,
    exif: bool = ...,
    force: bool = ...,
    preserve_times: bool = ...,
    coarse_step: int | None = ...,
    dct: Literal["float", "islow", "ifast"] = ...,
    smoothing: int = ...,
    baseline: bool = ...,
    sampling: str = ...,
    quant_tables: tuple[Sequence[int], Sequence[int]] | None = ...,
    pixel_limit: int = ...,
    threads: int = ...,
    progress: Callable[[int, int, bool], object] | None = ...,
    stop: Stop | None = ...,
) -> Result: ...
def parse_size(text: str) -> int: ...
