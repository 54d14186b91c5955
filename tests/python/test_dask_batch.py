"""The Dask example on a local cluster of two worker processes: the same outputs as tessavo-cli,
path for path and byte for byte, and a JSON line for every picture."""

import json
import os
import subprocess
import sys

import numpy
import pytest

CLI = os.environ["TESSAVO_CLI"]
EXAMPLE = os.path.join(os.environ["TESSAVO_EXAMPLES"], "dask_batch.py")


def write_jpeg(path, seed, height, width, quality=92):
    rng = numpy.random.default_rng(seed)
    y, x = numpy.mgrid[0:height, 0:width]
    pixels = numpy.stack([x * 255 // width, y * 255 // height, (x * y) % 256], axis=-1)
    pixels = numpy.clip(pixels + rng.integers(-20, 21, size=pixels.shape), 0, 255).astype(numpy.uint8)
    ppm = b"P6\n%d %d\n255\n" % (width, height) + pixels.tobytes()
    jpeg = subprocess.run(["cjpeg", "-quality", str(quality)], input=ppm, check=True, capture_output=True).stdout
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(jpeg)


def tree(folder):
    return {os.path.relpath(os.path.join(root, name), folder): open(os.path.join(root, name), "rb").read()
            for root, _, names in os.walk(folder) for name in names}


@pytest.fixture
def pictures(tmp_path):
    source = tmp_path / "photos"
    for i in range(6):
        write_jpeg(source / f"p{i}.jpg", i, 200 + 20 * i, 260)
    write_jpeg(source / "trip" / "Beach.JPEG", 10, 300, 240)
    write_jpeg(source / "trip" / "deeper" / "q.jpe", 11, 180, 180)
    write_jpeg(source / "tiny.jpg", 12, 16, 16)  # already under the target
    (source / "notes.jpg").write_text("no picture")
    (source / "readme.txt").write_text("not a JPEG name")
    return source


def test_two_workers_write_what_tessavo_cli_writes(tmp_path, pictures):
    env = dict(os.environ, XDG_CONFIG_HOME=str(tmp_path / "config"), LC_ALL="C")
    cli = subprocess.run([CLI, "--json", "--subfolders", "-s", "12KB", str(pictures), str(tmp_path / "cli")],
                         env=env, capture_output=True, text=True)
    dask = subprocess.run([sys.executable, EXAMPLE, str(pictures), str(tmp_path / "dask"), "--size", "12KB",
                           "--subfolders", "--local", "2"], env=env, capture_output=True, text=True, timeout=300)
    assert dask.returncode == cli.returncode == 1, dask.stderr  # notes.jpg is no picture

    expected = tree(tmp_path / "cli")
    assert len(expected) == 9
    assert tree(tmp_path / "dask") == expected

    lines = [json.loads(line) for line in dask.stdout.splitlines()]
    by_source = {line["source"]: line for line in lines}
    assert len(lines) == len(by_source) == 10
    for entry in json.loads(cli.stdout):
        line = by_source[os.path.abspath(entry["source"])]
        if entry["destination"]:
            assert os.path.relpath(line["destination"], tmp_path / "dask") == os.path.relpath(entry["destination"], tmp_path / "cli")
        for key in ("status", "reason", "quality", "size", "target", "shrunk_to"):
            assert line[key] == entry[key], (key, line, entry)
