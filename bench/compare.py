#!/usr/bin/env python3
"""Times two_largest against the same job done other ways, on inputs of several shapes.

Builds what it needs (in build-bench/), writes the inputs (not kept in the
tree), runs each program several times with the input on standard input, and
prints one table: the median wall time, MB/s of input, the median over the
runs of the ratio to a reference timed in the same run, and peak RSS. The
programs of a shape take turns, run after run, so that a phase in which the
machine is slower slows all of them alike; the ratio of the same run is what
such a machine measures best. The shapes:

  random   10^7 random 32-bit values, one a line
  padded   10^7 random 32-bit values zero-padded to 12 characters, one a line
  short    2x10^7 values from 0 to 999 on one line, one blank apart
  pipe     the random input through `cat`, beside the pipe floor
           `cat f | cat >/dev/null`
Beside the builds of each shape but the pipe, bench/read_floor does all
that two_largest does but parse (its reads, its stores, its search): the
floor under its time.
and, with --more-shapes, 10^7 values each of bench/make_input's other
shapes: signs, crlf, blanks, negative, digit, maximum, rows, wide.

Beside two_largest, which takes the best kernel this CPU runs, each other
kernel that it runs is timed as the whole program by
two_largest_with_kernel of the same build. With --baseline REV (again for
more), an earlier commit's two_largest is built (from `git archive`, in
build-bench/baseline-REV) and timed beside, on x86-64 also as it runs on a
CPU without its better kernels, where its options allow; the ratios are to
the first. With --instructions, callgrind counts the instructions an item
of each on a tenth of each input (callgrind's CPU has no AVX-512: the best
build counts as its AVX2 kernel; bench/step_instructions.sh counts that
one). With
--growth, two_largest alone is timed on 10^6, 10^7 and 10^8 random items.
"""

import argparse
import os
import pathlib
import platform
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = ROOT / "build-bench"

SHAPES = {"random": 10_000_000, "padded": 10_000_000, "short": 20_000_000}
MORE_SHAPES = ("signs", "crlf", "blanks", "negative", "digit", "maximum", "rows", "wide")


def build(source, binary_dir, with_benchmarks, extra_options=()):
    options = ["-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF"] + list(extra_options)
    if with_benchmarks:
        options.append("-DTWO_LARGEST_BUILD_BENCHMARKS=ON")
    subprocess.run(["cmake", "-G", "Ninja", "-S", str(source), "-B", str(binary_dir)] + options, check=True,
                   stdout=subprocess.DEVNULL)
    target = [] if with_benchmarks else ["--target", "two_largest"]
    subprocess.run(["cmake", "--build", str(binary_dir), "-j"] + target, check=True, stdout=subprocess.DEVNULL)


# The options that leave the AVX2 kernel out, by the names it has had, and
# the AVX-512 kernel.
WITHOUT_AVX2 = ["-DTWO_LARGEST_AVX2_KERNEL=OFF", "-DTWO_LARGEST_AVX2=OFF"]
WITHOUT_AVX512 = "-DTWO_LARGEST_AVX512_KERNEL=OFF"


def option_name(option):
    return option[2:].split("=")[0]


def reduced_builds(source):
    """The builds of the tree at `source` beside its default one on x86-64,
    as it runs on a CPU without the units of its better kernels, those that
    its options make: (folder, name after "two_largest", options) of each."""
    options = (source / "CMakeLists.txt").read_text()
    has_avx512 = option_name(WITHOUT_AVX512) in options
    without_avx2 = next((option for option in WITHOUT_AVX2 if option_name(option) in options), None)
    builds = []
    if has_avx512:
        builds.append(("without-avx512", "without AVX-512 (AVX2 kernel)", [WITHOUT_AVX512]))
    if without_avx2:
        builds.append(("without-avx2", "without AVX-512 and AVX2 (SSE4 kernel)" if has_avx512 else
                       "without AVX2 (SSE4 kernel)", ([WITHOUT_AVX512] if has_avx512 else []) + [without_avx2]))
    return builds


def build_baseline(revision, x86):
    """The two_largest of an earlier commit and, on x86-64, its reduced
    builds; returns (name, path, reduced) of each."""
    source = BUILD / f"baseline-{revision}-src"
    shutil.rmtree(source, ignore_errors=True)
    source.mkdir(parents=True)
    archive = subprocess.run(["git", "-C", str(ROOT), "archive", revision], check=True, capture_output=True).stdout
    subprocess.run(["tar", "-x", "-C", str(source)], input=archive, check=True)
    build(source, BUILD / f"baseline-{revision}", with_benchmarks=False)
    builds = [(f"two_largest at {revision}", BUILD / f"baseline-{revision}" / "two_largest", False)]
    for folder, name, extra_options in reduced_builds(source) if x86 else []:
        binary_dir = BUILD / f"baseline-{revision}-{folder}"
        build(source, binary_dir, with_benchmarks=False, extra_options=extra_options)
        builds.append((f"two_largest at {revision} {name}", binary_dir / "two_largest", True))
    return builds


def runnable_kernels():
    """The names of the kernels of this build that this CPU runs, the best
    last, as two_largest_with_kernel lists them when given none."""
    usage = subprocess.run([str(BUILD / "two_largest_with_kernel")], capture_output=True, text=True).stderr
    return usage.split("one of:")[1].split()


def make_input(directory, count, shape):
    path = pathlib.Path(directory) / f"{shape}-{count}.txt"
    if not path.exists():
        with open(path, "wb") as out:
            subprocess.run([str(BUILD / "bench" / "make_input"), str(count), shape], stdout=out, check=True)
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


def median_of_each(runs, rows, input_path):
    """For each (name, command, through_pipe) row: the median time, the
    median over the runs of its time over the first row's in the same run,
    the largest peak RSS and the output. The rows take turns, run after run,
    so that a machine that is slower for a while slows all of them alike, in
    an order shuffled every run, so that no row always follows the same one
    (here a program can run slower just after another that took much
    memory)."""
    results = [[] for _ in rows]
    # A round first that does not count, so that the input is read into the
    # page cache and written back before any run is timed.
    for _, command, through_pipe in rows:
        run_once(command, input_path, through_pipe)
    order = list(range(len(rows)))
    shuffler = random.Random(len(rows))
    for _ in range(runs):
        shuffler.shuffle(order)
        for i in order:
            _, command, through_pipe = rows[i]
            results[i].append(run_once(command, input_path, through_pipe))
    reference = [run[0] for run in results[0]]
    return [(statistics.median(run[0] for run in runs_of_row),
             statistics.median(run[0] / first for run, first in zip(runs_of_row, reference)),
             max(run[1] for run in runs_of_row), runs_of_row[0][2])
            for runs_of_row in results]


def instructions_per_item(command, input_path, count):
    """Instructions an item, counted by callgrind over the whole run."""
    with tempfile.TemporaryDirectory() as out_dir, open(input_path, "rb") as source:
        result = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out_dir}/out"] + command,
                                stdin=source, capture_output=True, text=True)
    match = re.search(r"Collected : (\d+)", result.stderr)
    return int(match.group(1)) / count if match else float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=15, help="runs of each program (default 15)")
    parser.add_argument("--baseline", metavar="REV", action="append", default=[],
                        help="also time two_largest as of this commit (again for more; the first is the reference)")
    parser.add_argument("--more-shapes", action="store_true", help="also time the other shapes of make_input")
    parser.add_argument("--instructions", action="store_true", help="count instructions an item with callgrind")
    parser.add_argument("--growth", action="store_true", help="also time two_largest on 10^6, 10^7, 10^8 items")
    parser.add_argument("--data", help="folder for the inputs (default: a temporary one, removed after)")
    args = parser.parse_args()

    build(ROOT, BUILD, with_benchmarks=True)
    current = [str(BUILD / "two_largest")]
    # (name, command) of this build with each other kernel this CPU runs.
    kernels = runnable_kernels()
    reduced = [(f"two_largest, {kernel} kernel", [str(BUILD / "two_largest_with_kernel"), kernel])
               for kernel in kernels[:-1]]
    x86 = platform.machine() in ("x86_64", "AMD64")
    # (name, command) of each earlier build, the reference first.
    baselines = []
    for revision in args.baseline:
        baselines += [(name, [str(path)], reduced_build) for name, path, reduced_build in build_baseline(revision, x86)]
    data = args.data or tempfile.mkdtemp(prefix="two_largest-bench-")
    try:
        awk = shutil.which("awk")
        peers = {
            "random": [
                ("std::cin >>, unsynced with stdio", [str(BUILD / "bench" / "cin_unsynced")]),
                ("std::cin >>", [str(BUILD / "bench" / "cin_synced")]),
                (f"awk ({os.path.basename(os.path.realpath(awk))})", [awk, "-f", str(ROOT / "bench" / "two_largest.awk")]),
                ("wc -l (reading alone)", [shutil.which("wc"), "-l"]),
            ],
        }
        reference_name = baselines[0][0] if baselines else "two_largest"
        print(f"{time.strftime('%Y-%m-%d')}, {platform.machine()}, {os.cpu_count()} cores, one used; "
              f"medians of {args.runs} runs; ratios to {reference_name} in the same run\n")
        print("| shape | program | median time | MB/s | time / reference | peak RSS |")
        print("|---|---|---:|---:|---:|---:|")
        shapes = ["random", "padded", "short", "pipe"] + (list(MORE_SHAPES) if args.more_shapes else [])
        for shape in shapes:
            count = SHAPES.get(shape, SHAPES["random"])
            path = make_input(data, count, "random" if shape == "pipe" else shape)
            size_mb = path.stat().st_size / 1e6
            through_pipe = shape == "pipe"
            rows = [(name, command, through_pipe) for name, command, reduced_build in baselines
                    if not (through_pipe and reduced_build)]
            rows.append(("two_largest", current, through_pipe))
            if not through_pipe:
                rows += [(name, command, False) for name, command in reduced]
                rows.append(("reads, stores and search alone (the floor)", [str(BUILD / "bench" / "read_floor")], False))
            # The peers take their turns apart, after the builds, and their
            # ratio is of medians: here a program run just after std::cin's
            # takes three times as long (0.15 s against 0.05 on random), and
            # whichever came next would pay for it.
            peer_rows = [(name, command, False) for name, command in peers.get(shape, [])]
            if through_pipe:
                peer_rows.append(("cat f \\| cat >/dev/null (the pipe floor)", ["sh", "-c", "exec cat >/dev/null"], True))
            measured = median_of_each(args.runs, rows, path)
            if peer_rows:
                measured += [(seconds, seconds / measured[0][0], rss_kib, output)
                             for seconds, _, rss_kib, output in median_of_each(args.runs, peer_rows, path)]
            reference_output = None
            for (name, command, pipe), (seconds, ratio, rss_kib, output) in zip(rows + peer_rows, measured):
                if reference_output is None:
                    reference_output = output
                elif not command[0].endswith(("/wc", "sh", "/read_floor")) and output != reference_output:
                    sys.exit(f"compare.py: {name} wrote another report on {shape}:\n{output.decode()}")
                print(f"| {shape} | {name} | {seconds * 1000:.1f} ms | {size_mb / seconds:.0f} | "
                      f"{ratio:.2f} | {rss_kib / 1024:.1f} MiB |")

        if args.instructions:
            print("\n| shape | program | instructions / item |")
            print("|---|---|---:|")
            for shape in ("random", "padded", "short"):
                count = SHAPES[shape] // 10
                path = make_input(data, count, shape)
                builds = [(name, command) for name, command, _ in baselines] + [("two_largest", current)] + reduced
                for name, command in builds:
                    print(f"| {shape} | {name} | {instructions_per_item(command, path, count):.1f} |")

        if args.growth:
            print("\n| items | median time | ns / item | MB/s | peak RSS | RSS − 4 B/item |")
            print("|---:|---:|---:|---:|---:|---:|")
            for count in (1_000_000, 10_000_000, 100_000_000):
                path = make_input(data, count, "random")
                ((seconds, _, rss_kib, _),) = median_of_each(args.runs, [("two_largest", current, False)], path)
                megabytes = path.stat().st_size / 1e6
                overhead_mib = (rss_kib * 1024 - 4 * count) / 2**20
                print(f"| {count:.0e} | {seconds * 1000:.0f} ms | {seconds / count * 1e9:.1f} | "
                      f"{megabytes / seconds:.0f} | {rss_kib / 1024:.1f} MiB | {overhead_mib:.1f} MiB |")
    finally:
        if not args.data:
            shutil.rmtree(data)


if __name__ == "__main__":
    main()
