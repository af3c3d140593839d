#!/usr/bin/env python3
"""Times two_largest against the same job done other ways, on one input.

Builds what it needs (in build-bench/), writes the input (not kept in the
tree), runs each program several times with the input on standard input, and
prints one table: the best wall time, MB/s of input, the ratio to
two_largest, and peak RSS. With --growth, also times two_largest alone on
10^6, 10^7 and 10^8 items.
"""

import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = ROOT / "build-bench"


def build():
    subprocess.run(["cmake", "-S", str(ROOT), "-B", str(BUILD), "-DCMAKE_BUILD_TYPE=Release",
                    "-DTWO_LARGEST_BUILD_BENCHMARKS=ON", "-DBUILD_TESTING=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(BUILD), "-j"], check=True, stdout=subprocess.DEVNULL)


def make_input(directory, count):
    path = pathlib.Path(directory) / f"items-{count}.txt"
    if not path.exists():
        with open(path, "wb") as out:
            subprocess.run([str(BUILD / "bench" / "make_input"), str(count)], stdout=out, check=True)
    return path


def run_once(command, input_path, through_pipe):
    """Wall seconds, peak RSS in KiB of the measured program, and its output."""
    with tempfile.NamedTemporaryFile("r") as report, open(input_path, "rb") as source:
        measured = [str(BUILD / "bench" / "measure"), report.name] + command
        start = time.perf_counter()
        feeder = subprocess.Popen(["cat"], stdin=source, stdout=subprocess.PIPE) if through_pipe else None
        process = subprocess.run(measured, stdin=feeder.stdout if feeder else source, capture_output=True)
        if feeder is not None:
            feeder.stdout.close()
            feeder.wait()
        wall = time.perf_counter() - start
        seconds, rss_kib, status = report.read().split()
    if int(status) != 0:
        sys.exit(f"compare.py: {' '.join(command)} failed with status {status}")
    # Through a pipe, the time is the whole pipeline's.
    return (wall if through_pipe else float(seconds)), int(rss_kib), process.stdout


def best_of(runs, command, input_path, through_pipe=False):
    results = [run_once(command, input_path, through_pipe) for _ in range(runs)]
    return min(r[0] for r in results), max(r[1] for r in results), results[0][2]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, default=10_000_000, help="items in the input (default 10^7)")
    parser.add_argument("--runs", type=int, default=5, help="runs of each program; the best counts (default 5)")
    parser.add_argument("--growth", action="store_true", help="also time two_largest on 10^6, 10^7, 10^8 items")
    parser.add_argument("--data", help="folder for the inputs (default: a temporary one, removed after)")
    args = parser.parse_args()

    build()
    data = args.data or tempfile.mkdtemp(prefix="two_largest-bench-")
    try:
        input_path = make_input(data, args.count)
        size_mb = input_path.stat().st_size / 1e6
        awk = shutil.which("awk")
        programs = [
            ("two_largest", [str(BUILD / "two_largest")], False),
            ("two_largest, through a pipe", [str(BUILD / "two_largest")], True),
            ("std::cin >>, unsynced with stdio", [str(BUILD / "bench" / "cin_unsynced")], False),
            ("std::cin >>", [str(BUILD / "bench" / "cin_synced")], False),
            (f"awk ({os.path.basename(os.path.realpath(awk))})", [awk, "-f", str(ROOT / "bench" / "two_largest.awk")],
             False),
            ("wc -l (the floor: reading alone)", [shutil.which("wc"), "-l"], False),
        ]
        print(f"input: {args.count} items, {size_mb:.1f} MB, one a line; best of {args.runs} runs; "
              f"{os.cpu_count()} cores\n")
        print("| program | best time | MB/s | time / two_largest | peak RSS |")
        print("|---|---:|---:|---:|---:|")
        reference = None
        reference_output = None
        for name, command, through_pipe in programs:
            seconds, rss_kib, output = best_of(args.runs, command, input_path, through_pipe)
            if reference is None:
                reference, reference_output = seconds, output
            elif not name.startswith("wc") and output != reference_output:
                sys.exit(f"compare.py: {name} wrote another report:\n{output.decode()}")
            print(f"| {name} | {seconds * 1000:.0f} ms | {size_mb / seconds:.0f} | {seconds / reference:.2f} | "
                  f"{rss_kib / 1024:.1f} MiB |")

        if args.growth:
            print("\n| items | best time | ns / item | MB/s | peak RSS | RSS − 4 B/item |")
            print("|---:|---:|---:|---:|---:|---:|")
            for count in (1_000_000, 10_000_000, 100_000_000):
                path = make_input(data, count)
                seconds, rss_kib, _ = best_of(args.runs, [str(BUILD / "two_largest")], path)
                megabytes = path.stat().st_size / 1e6
                overhead_mib = (rss_kib * 1024 - 4 * count) / 2**20
                print(f"| {count:.0e} | {seconds * 1000:.0f} ms | {seconds / count * 1e9:.1f} | "
                      f"{megabytes / seconds:.0f} | {rss_kib / 1024:.1f} MiB | {overhead_mib:.1f} MiB |")
    finally:
        if not args.data:
            shutil.rmtree(data)


if __name__ == "__main__":
    main()
