#!/usr/bin/env python3
"""Fits a folder tree of JPEG files on a Dask cluster, one task per picture.

    dask_batch.py SRC DST --size 300KB [--subfolders] [--scheduler tcp://host:8786 | --local 4]

The outputs are those that `tessavo-cli [--subfolders] -s SIZE SRC DST` writes: the same paths
under DST (the folders of SRC mirrored) and the same bytes. Each picture is written by its worker
through tessavo.fit_file, so SRC and DST must be reachable by the same paths from every worker
(a shared file system). A JSON object per picture is printed as it ends. Exit status: 0 when
every picture ended under its target, 1 otherwise.
"""

import argparse
import json
import os
import sys

from dask.distributed import Client, LocalCluster, as_completed

import tessavo

# The files tessavo-cli takes as JPEG files in a folder, letters in any case.
JPEG_ENDINGS = (".jpg", ".jpe", ".jpeg")


def plan(source, destination, subfolders):
    """The (input, output) pairs of a folder run and the output folders it needs, as tessavo-cli
    plans them: a folder's files in name order, then its subfolders, links never taken for
    folders, and an output tree inside the input tree never walked."""
    pairs, folders = [], [destination]
    skip = os.path.realpath(destination)

    def walk(folder, output):
        entries = sorted(os.scandir(folder), key=lambda entry: entry.name)
        for entry in entries:
            if not entry.is_dir(follow_symlinks=False) and entry.name.lower().endswith(JPEG_ENDINGS):
                pairs.append((entry.path, os.path.join(output, entry.name)))
        if not subfolders:
            return
        for entry in entries:
            if entry.is_dir(follow_symlinks=False) and os.path.realpath(entry.path) != skip:
                folders.append(os.path.join(output, entry.name))
                walk(entry.path, folders[-1])

    walk(source, destination)
    return pairs, folders


def fit_one(source, destination, size, options):
    """One task: the picture fitted and written by the worker; its outcome as tessavo-cli --json
    tells it (quality and size only of an output, destination null without one)."""
    line = {"source": source, "destination": None, "status": "failed", "reason": "", "quality": None,
            "size": None, "target": tessavo.parse_size(size), "shrunk_to": None}
    try:
        result = tessavo.fit_file(source, destination, size, **options)
    except (OSError, ValueError) as error:
        line.update(reason=getattr(error, "reason", type(error).__name__), error=str(error))
        return line
    line.update(status=result.status, reason=result.reason)
    if result.status in ("written", "over-target", "unchanged"):
        line.update(destination=destination, size=result.size)
    if result.status in ("written", "over-target"):
        line["quality"] = result.quality
    if result.shrunk_to:
        line["shrunk_to"] = "%dx%d" % result.shrunk_to
    return line


def fit_all(client, pairs, size, options, out=sys.stdout):
    """One task per (input, output) pair on the client's cluster, a JSON line for each as it ends;
    whether every picture ended under its target."""
    every_one_fits = True
    futures = [client.submit(fit_one, src, dst, size, options, pure=False) for src, dst in pairs]
    for future in as_completed(futures):
        line = future.result()
        every_one_fits &= line["status"] in ("written", "unchanged")
        print(json.dumps(line, ensure_ascii=False), file=out, flush=True)
    return every_one_fits


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("source")
    parser.add_argument("destination")
    parser.add_argument("-s", "--size", required=True, help="target size: 300KB, 1.5MB, 120000B, ...")
    parser.add_argument("--subfolders", action="store_true", help="walk the subfolders too")
    parser.add_argument("--mode", default="standard", choices=["standard", "progressive", "optimized",
                                                                "optimized-progressive"])
    parser.add_argument("--grayscale", action="store_true")
    parser.add_argument("--exif", action="store_true")
    parser.add_argument("-f", "--force", action="store_true", help="replace outputs that already exist")
    parser.add_argument("--threads", type=int, default=1,
                        help="trials of one picture at once on its worker (default 1: the workers share the cores)")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", help="address of a running Dask scheduler")
    where.add_argument("--local", type=int, metavar="N", default=None,
                       help="start a local cluster of N worker processes (default: one per core)")
    arguments = parser.parse_args(argv)

    try:
        tessavo.parse_size(arguments.size)
    except ValueError as error:
        parser.error(str(error))
    if not os.path.isdir(arguments.source):
        parser.error(f"not a folder: {arguments.source}")
    source = os.path.abspath(arguments.source)
    destination = os.path.abspath(arguments.destination)
    pairs, folders = plan(source, destination, arguments.subfolders)
    for folder in folders:
        os.makedirs(folder, exist_ok=True)
    options = {"mode": arguments.mode, "grayscale": arguments.grayscale, "exif": arguments.exif,
               "force": arguments.force, "threads": arguments.threads}

    if arguments.scheduler:
        client = Client(arguments.scheduler)
    else:
        workers = arguments.local or os.cpu_count() or 1
        client = Client(LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                     dashboard_address=None))
    with client:
        every_one_fits = fit_all(client, pairs, arguments.size, options)
        if not arguments.scheduler:
            client.cluster.close()
    return 0 if every_one_fits else 1


if __name__ == "__main__":
    sys.exit(main())
