"""The Python module over the library: the same bytes as tessavo-cli, numpy pictures, files, the
bad arguments each refused with the right exception, and pictures side by side in threads."""

import io
import os
import subprocess
import sys
import threading

import numpy
import pytest

import tessavo

CLI = os.environ["TESSAVO_CLI"]


def photo_pixels(height, width, seed):
    """Smooth gradients with some texture: compresses like a photograph."""
    rng = numpy.random.default_rng(seed)
    y, x = numpy.mgrid[0:height, 0:width]
    base = numpy.stack([x * 255 // max(width - 1, 1), y * 255 // max(height - 1, 1), (x + y) * 127 // max(width + height - 2, 1)], axis=-1)
    return numpy.clip(base + rng.integers(-12, 13, size=base.shape), 0, 255).astype(numpy.uint8)


def noise_pixels(height, width, seed):
    return numpy.random.default_rng(seed).integers(0, 256, size=(height, width, 3), dtype=numpy.uint8)


def ppm(pixels):
    height, width, _ = pixels.shape
    return b"P6\n%d %d\n255\n" % (width, height) + pixels.tobytes()


def jpeg_of(pixels, tmp_path, quality=95):
    """A JPEG made by libjpeg-turbo's own cjpeg, not by the code under test."""
    source = tmp_path / "source.ppm"
    source.write_bytes(ppm(pixels))
    return subprocess.run(["cjpeg", "-quality", str(quality), str(source)], check=True, capture_output=True).stdout


def run_cli(tmp_path, *arguments):
    env = {"XDG_CONFIG_HOME": str(tmp_path / "config"), "LC_ALL": "C"}
    return subprocess.run([CLI, "-q", *arguments], env=env, capture_output=True).returncode


@pytest.fixture
def photo(tmp_path):
    return jpeg_of(photo_pixels(180, 240, 1), tmp_path)


SAME_BYTES = [
    ({}, []),
    ({"mode": "optimized", "grayscale": True}, ["--mode", "optimized", "--grayscale"]),
    ({"mode": "optimized-progressive"}, ["--mode", "optimized-progressive"]),
    ({"lowest_quality": 90}, ["--lowest-quality", "90"]),
]


@pytest.mark.parametrize("options, cli_options", SAME_BYTES)
def test_fit_gives_the_bytes_tessavo_cli_writes(tmp_path, photo, options, cli_options):
    (tmp_path / "in.jpg").write_bytes(photo)
    target = len(photo) * 2 // 5
    run_cli(tmp_path, *cli_options, "-s", f"{target}B", str(tmp_path / "in.jpg"), str(tmp_path / "cli.jpg"))
    result = tessavo.fit(photo, target, **options)
    assert result.data == (tmp_path / "cli.jpg").read_bytes()
    assert result.size == len(result.data)


def test_result_tells_how_it_ended(photo):
    fitted = tessavo.fit(photo, "10KB")
    assert (fitted.status, fitted.reason, fitted.shrunk_to) == ("written", "fits", None)
    assert 0 < fitted.quality < 100 and fitted.size <= 10 * 1024
    small = tessavo.fit(photo, len(photo))
    assert (small.status, small.reason, small.data) == ("unchanged", "already_small", photo)


def test_unreachable_and_shrunk(tmp_path):
    noise = jpeg_of(noise_pixels(128, 128, 2), tmp_path, quality=90)
    unreachable = tessavo.fit(noise, 500)
    assert (unreachable.status, unreachable.reason, unreachable.data) == ("failed", "unreachable", None)
    assert unreachable.size > 500
    shrunk = tessavo.fit(noise, 1200, shrink=True)
    assert shrunk.status == "written" and len(shrunk.data) <= 1200
    width, height = shrunk.shrunk_to
    assert width < 128 and height < 128


@pytest.mark.parametrize("shape", [(60, 80, 3), (60, 80)])
def test_fit_pixels_takes_rgb_and_grey_arrays_and_views(shape):
    pixels = photo_pixels(60, 80, 3)
    if len(shape) == 2:
        pixels = pixels[:, :, 1].copy()
    result = tessavo.fit_pixels(pixels, 2500)
    assert result.status == "written" and result.size <= 2500
    # A view with other steps (a mirrored picture) gives what its copy gives.
    mirrored = pixels[:, ::-1]
    assert tessavo.fit_pixels(mirrored, 2500).data == tessavo.fit_pixels(numpy.ascontiguousarray(mirrored), 2500).data
    assert tessavo.fit_pixels(mirrored, 2500).data != result.data


def test_fit_file_writes_and_keeps_what_it_must(tmp_path, photo):
    source, destination = tmp_path / "in.jpg", tmp_path / "out.jpg"
    source.write_bytes(photo)
    result = tessavo.fit_file(source, destination, "8KB")
    assert result.data is None and result.status == "written"
    assert destination.stat().st_size == result.size <= 8 * 1024
    with pytest.raises(FileExistsError):
        tessavo.fit_file(source, destination, "4KB")
    assert destination.stat().st_size == result.size
    assert tessavo.fit_file(str(source), str(destination), "4KB", force=True).size <= 4 * 1024
    with pytest.raises(FileNotFoundError):
        tessavo.fit_file(tmp_path / "missing.jpg", tmp_path / "x.jpg", "4KB")
    assert not (tmp_path / "x.jpg").exists()
    assert source.read_bytes() == photo


BAD_ARGUMENTS = [
    (lambda p: tessavo.fit(p, 0), ValueError, "target"),
    (lambda p: tessavo.fit(p, "5GB"), ValueError, "target"),
    (lambda p: tessavo.fit(p, "lots"), ValueError, "target"),
    (lambda p: tessavo.fit(p, 1.5), TypeError, "target"),
    (lambda p: tessavo.fit("text", 1000), TypeError, ""),
    (lambda p: tessavo.fit(b"\x89PNG\r\n\x1a\n", 1000), ValueError, "unsupported"),
    (lambda p: tessavo.fit(p[:60], 100), ValueError, "damaged"),
    (lambda p: tessavo.fit(b"", 100), ValueError, "unsupported"),
    (lambda p: tessavo.fit(p, 1000, mode="fast"), ValueError, "mode"),
    (lambda p: tessavo.fit(p, 1000, lowest_quality=101), ValueError, "lowest_quality"),
    (lambda p: tessavo.fit(p, 1000, shrink=0), ValueError, "shrink"),
    (lambda p: tessavo.fit(p, 1000, sampling="2x2,1x1"), ValueError, "sampling"),
    (lambda p: tessavo.fit(p, 1000, sampling="3x3,2x2,1x1"), ValueError, "unusable_setting"),
    (lambda p: tessavo.fit(p, 1000, quant_tables=([1] * 64, [1] * 63)), ValueError, "quant_tables"),
    (lambda p: tessavo.fit(p, 1000, dct="fastest"), ValueError, "dct"),
    (lambda p: tessavo.fit(p, 1000, grayscale="yes"), TypeError, "grayscale"),
    (lambda p: tessavo.fit(p, 1000, quality=80), TypeError, "quality"),
    (lambda p: tessavo.fit(p, 1000, progress=5), TypeError, "progress"),
    (lambda p: tessavo.fit_pixels(numpy.zeros((4, 4, 3), numpy.float32), 1000), TypeError, "uint8"),
    (lambda p: tessavo.fit_pixels(numpy.zeros((4, 4, 4), numpy.uint8), 1000), ValueError, "H x W"),
    (lambda p: tessavo.fit_pixels(numpy.zeros((0, 4, 3), numpy.uint8), 1000), ValueError, "no picture"),
    (lambda p: tessavo.fit_pixels(numpy.zeros((40, 40, 3), numpy.uint8), 1000, pixel_limit=100), ValueError, "too_large"),
    (lambda p: tessavo.fit_file(3, "out.jpg", 1000), TypeError, "src"),
]


@pytest.mark.parametrize("call, exception, words", BAD_ARGUMENTS)
def test_bad_arguments_raise_with_a_reason(tmp_path, monkeypatch, photo, call, exception, words):
    work = tmp_path / "work"
    work.mkdir()
    monkeypatch.chdir(work)
    with pytest.raises(exception) as raised:
        call(photo)
    assert words in str(raised.value)
    assert os.listdir(work) == []


def test_progress_sees_the_trials_and_a_true_answer_stops(photo):
    seen = []
    result = tessavo.fit(photo, "10KB", threads=1, progress=lambda q, size, over: seen.append((q, size, over)))
    assert len(seen) >= 2 and seen[-1][0] == result.quality
    stopped = tessavo.fit(photo, "10KB", progress=lambda q, size, over: True)
    assert (stopped.status, stopped.data) == ("stopped", None)


def test_exception_in_progress_is_raised_by_the_call(photo):
    def fail(quality, size, over):
        raise KeyError("from progress")

    with pytest.raises(KeyError, match="from progress"):
        tessavo.fit(photo, "10KB", progress=fail)


def test_stop_from_another_thread(tmp_path):
    big = jpeg_of(photo_pixels(1200, 1600, 4), tmp_path)
    stop = tessavo.Stop()
    started, requested = threading.Event(), threading.Event()

    def first_trial_waits(*_):
        started.set()
        requested.wait(60)

    results = []
    worker = threading.Thread(target=lambda: results.append(
        tessavo.fit(big, len(big) // 4, stop=stop, threads=1, progress=first_trial_waits)))
    worker.start()
    assert started.wait(60)
    stop.request()
    requested.set()
    worker.join()
    assert stop.requested and results[0].status == "stopped"


def test_threads_run_pictures_side_by_side(tmp_path):
    # With no switch forced between threads, one thread's calls can come between another's
    # progress calls only when the picture's work lets the GIL go.
    pictures = [jpeg_of(photo_pixels(700, 900, seed), tmp_path) for seed in (5, 6)]
    # b starts only once a is inside its work, held at its first trial until b's first, so that a
    # slow start of a's thread cannot let b run alone from start to end.
    events, a_holds, first_of_b = [], threading.Event(), threading.Event()

    def progress(name):
        def told(quality, size, over):
            events.append(name)
            if name == "b":
                first_of_b.set()
            elif events.count("a") == 1:
                a_holds.set()
                first_of_b.wait(60)
        return told

    interval = sys.getswitchinterval()
    sys.setswitchinterval(100)
    try:
        threads = [threading.Thread(target=tessavo.fit, args=(picture, len(picture) // 8),
                                    kwargs={"threads": 1, "progress": progress(name)})
                   for name, picture in zip("ab", pictures)]
        threads[0].start()
        assert a_holds.wait(60)
        threads[1].start()
        for thread in threads:
            thread.join()
    finally:
        sys.setswitchinterval(interval)
    last_b = len(events) - 1 - events[::-1].index("b")
    assert "a" in events[events.index("b"):last_b], events


def test_docstrings_and_stub():
    assert "target" in tessavo.fit.__doc__ and "GIL" in tessavo.fit_file.__doc__
    stub = os.path.join(os.path.dirname(tessavo.__file__), "tessavo.pyi")
    with io.open(stub, encoding="utf-8") as text:
        declared = text.read()
    for name in ("def fit(", "def fit_pixels(", "def fit_file(", "class Result", "class Stop"):
        assert name in declared
