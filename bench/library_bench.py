#!/usr/bin/env python3
"""The Python module beside tessavo-cli, and the Dask example on 1 and 2 local workers.

    make build && /usr/bin/python3 bench/library_bench.py [--runs N] [IMAGE.jpg ...]

Without images it takes the photographs of Debian's mate-backgrounds (scripts/install-deps.sh
bench). Each picture's target is a third of its size. Per picture: the median wall time of
`tessavo-cli -s T in out` (a process per picture, as a shell loop runs it), of the same with
plug-ins off (a settings file with NotUseSusie=1: no plug-in helper processes are started), of
tessavo.fit_file and of tessavo.fit on bytes already read, the ratio fit_file / tessavo-cli
without plug-ins, and whether all of them made the same bytes. Then the Dask example
over all the pictures, one task each, on a LocalCluster of 1 and of 2 worker processes (each task
one trial at a time): the wall time of the tasks, cluster start-up apart, and their ratio.
"""

import argparse
import glob
import importlib.util
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("BUILD_DIR", os.path.join(ROOT, "build"))
sys.path.insert(0, os.path.join(BUILD, "python"))
import tessavo  # noqa: E402

CLI = os.path.join(BUILD, "bin", "tessavo-cli")


def median_time(runs, action):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def load_example():
    spec = importlib.util.spec_from_file_location("dask_batch", os.path.join(ROOT, "examples", "dask_batch.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("images", nargs="*")
    arguments = parser.parse_args()
    images = arguments.images or sorted(glob.glob("/usr/share/backgrounds/mate/*/*.jpg"))
    if not images:
        sys.exit("library_bench.py: no pictures (scripts/install-deps.sh bench installs mate-backgrounds)")
    env = dict(os.environ, XDG_CONFIG_HOME=tempfile.mkdtemp(), LC_ALL="C")
    scratch = tempfile.mkdtemp()
    output = os.path.join(scratch, "out.jpg")

    no_plugins = os.path.join(scratch, "no-plugins.ini")
    with open(no_plugins, "w") as settings:
        settings.write("[AdvOption]\nNotUseSusie=1\n")

    def cli(*options):
        if os.path.exists(output):
            os.remove(output)
        subprocess.run([CLI, "-q", *options, image, output], env=env, check=False, stderr=subprocess.DEVNULL)
        return open(output, "rb").read() if os.path.exists(output) else b""

    def by_file():
        if os.path.exists(output):
            os.remove(output)
        tessavo.fit_file(image, output, target)
        return open(output, "rb").read() if os.path.exists(output) else b""

    print(f"{'picture':34} {'target':>9} {'cli s':>7} {'cli-plugins s':>13} {'fit_file s':>10} {'fit s':>7}"
          f" {'file/cli-plugins':>16} {'same':>5}")
    ratios = []
    for image in images:
        data = open(image, "rb").read()
        target = len(data) // 3
        size = f"{target}B"
        with_plugins = median_time(arguments.runs, lambda: cli("-s", size))
        without = median_time(arguments.runs, lambda: cli("-s", size, f"--settings={no_plugins}"))
        written = median_time(arguments.runs, by_file)
        in_memory = median_time(arguments.runs, lambda: tessavo.fit(data, target))
        made = {cli("-s", size), cli("-s", size, f"--settings={no_plugins}"), by_file(),
                tessavo.fit(data, target).data or b""}
        ratios.append(written / without)
        name = os.path.relpath(image, "/usr/share/backgrounds/mate")[-34:]
        print(f"{name:34} {target:9} {with_plugins:7.3f} {without:13.3f} {written:10.3f} {in_memory:7.3f}"
              f" {written / without:16.3f} {str(len(made) == 1):>5}", flush=True)
    mean = math.exp(sum(math.log(r) for r in ratios) / len(ratios))
    print(f"geometric mean fit_file / tessavo-cli without plug-ins: {mean:.3f} ({(mean - 1) * 100:+.1f} %)")

    # The Dask example: the same pictures in one folder, each task one trial at a time.
    from dask.distributed import Client, LocalCluster
    example = load_example()
    source = os.path.join(scratch, "photos")
    os.makedirs(source)
    for i, image in enumerate(images):
        shutil.copyfile(image, os.path.join(source, f"{i:02d}-{os.path.basename(image)}"))
    size = "200KB"
    times = {}
    for workers in (1, 2):
        destination = os.path.join(scratch, f"dask{workers}")
        pairs, folders = example.plan(source, destination, False)
        for folder in folders:
            os.makedirs(folder, exist_ok=True)
        with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
                Client(cluster) as client:
            client.run(lambda: __import__("tessavo"))  # the module loaded before the clock starts
            start = time.perf_counter()
            with open(os.devnull, "w") as quiet:
                example.fit_all(client, pairs, size, {"threads": 1, "force": True}, out=quiet)
            times[workers] = time.perf_counter() - start
        print(f"dask, {workers} worker(s), {len(pairs)} pictures at {size}: {times[workers]:.2f} s")
    print(f"dask wall-time ratio 1 worker / 2 workers: {times[1] / times[2]:.2f}")
    shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
