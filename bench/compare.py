#!/usr/bin/env python3
"""Times two_largest against the same job done other ways, on inputs of several shapes.

Builds what it needs (in build-bench/), writes the inputs (to a temporary
folder, or to --data), and runs each program several times with an input on
standard input. Before its runs, each input is dropped from the page cache
and read back once, so that every run finds it cached the same way. The
programs of a shape take turns, run after run, in an order shuffled each
run, so that a phase in which the machine is slower slows all of them
alike; a ratio is the median over the runs of a program's time over the
reference's in the same run. It prints Markdown: the median wall time, MB/s
of input, that ratio, the peak RSS and the fewest and most minor page faults
of each program on each shape. The shapes:

  random   10^7 random 32-bit values, one a line
  padded   10^7 random 32-bit values zero-padded to 12 characters, one a line
  short    2x10^7 values from 0 to 999 on one line, one blank apart
  pipe     the random input through `cat f |`, `cat` and the program each
           on a core of its own (the first two this process may use),
           beside the pipe floor: bench/read_floor --reads, which raises
           the pipe as the program does and only reads
  pipe, one core   the same, `cat` and the program on one core

and, with --more-shapes, 10^7 values each of bench/make_input's other
shapes: signs, crlf, blanks, negative, digit, maximum, rows, wide, glued,
apart (glued's values with a blank before each glued sign).

The programs: two_largest, which takes the best kernel this CPU runs; the
same build with each other kernel this CPU runs (two_largest_with_kernel);
bench/read_floor, all that two_largest does but parse (its reads, its
stores, its search), the floor under its time; and, on random, the peers a
user would reach for: std::cin, awk and `wc -l`. With --baseline REV (again
for more), an earlier commit's two_largest is built from `git archive` and
timed beside, on x86-64 also as it runs without its better kernels where its
options allow; the ratios are then to the first baseline.

--instructions adds the instructions an item of each build on a tenth of
each input, by callgrind (whose CPU has no AVX-512: a build's AVX-512
kernel counts there as its AVX2 kernel) and, where this CPU runs an
AVX-512 kernel, by single-stepping two_largest (bench/count_steps).
--kernel-alone adds each kernel alone over text in memory
(bench/reader_benchmark): the text of one read (256 KiB, in the
second-level cache, where the program's kernel finds it) and that of 10^6
values (in the last-level cache). --growth adds two_largest alone on
10^6, 10^7 and 10^8 random items. --document FILE writes all of it, with
the date, the CPU and the commit, into FILE between its two marker lines.

Before it starts it checks the tools it will need, and stops at once,
naming the Debian package of any that is missing. As it goes it says on
standard error what it builds and times; stopped (Ctrl-C), or where a step
fails, it prints the tables as far as they were measured, and writes no
document.
"""

import argparse
import dataclasses
import json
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
TOOLS = BUILD / "bench"

SHAPES = {"random": 10_000_000, "padded": 10_000_000, "short": 20_000_000}
PIPE_SHAPES = ("pipe", "pipe, one core")
# The cores this process may use (taskset): each program runs on the first,
# and a pipe's writer, on two cores, on the second.
CORES = sorted(os.sched_getaffinity(0))
MORE_SHAPES = ("signs", "crlf", "blanks", "negative", "digit", "maximum", "rows", "wide", "glued", "apart")
DOCUMENT_BEGIN = "<!-- measured by bench/compare.py: begin -->"
DOCUMENT_END = "<!-- measured by bench/compare.py: end -->"


@dataclasses.dataclass
class Program:
    """A program to time: its label in the tables, its command, and whether
    its report must equal the reference's."""
    label: str
    command: list
    checked: bool = True
    reduced: bool = False  # runs a lesser kernel than its tree's best: not timed through a pipe


def check_tools(args):
    """Stops at once where a tool this run will need is missing, naming the
    Debian package that has it, before minutes of measuring are lost."""
    tools = {"cmake": "cmake", "ninja": "ninja-build", "c++": "g++", "git": "git", "awk": "mawk", "cat": "coreutils"}
    if args.instructions:
        tools["valgrind"] = "valgrind"
    missing = sorted({package for tool, package in tools.items() if shutil.which(tool) is None})
    headers = [pathlib.Path(prefix) / "include/benchmark/benchmark.h" for prefix in ("/usr", "/usr/local")]
    if not any(header.exists() for header in headers):
        missing.append("libbenchmark-dev")
    if missing:
        sys.exit(f"compare.py: missing what it needs; install (Debian): {' '.join(missing)}")


def progress(message):
    print(f"compare.py: {message}", file=sys.stderr, flush=True)


def build(source, binary_dir, with_benchmarks, extra_options=()):
    progress(f"building {binary_dir.name} from {source}")
    options = ["-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF"] + list(extra_options)
    if with_benchmarks:
        options.append("-DTWO_LARGEST_BUILD_BENCHMARKS=ON")
    subprocess.run(["cmake", "-G", "Ninja", "-S", str(source), "-B", str(binary_dir)] + options, check=True,
                   stdout=subprocess.DEVNULL)
    target = [] if with_benchmarks else ["--target", "two_largest"]
    subprocess.run(["cmake", "--build", str(binary_dir), "-j"] + target, check=True, stdout=subprocess.DEVNULL)


def reduced_builds(source):
    """(folder, label, options) of the builds of an earlier tree as it runs
    on an x86-64 without its better kernels, by the option names it has."""
    options = (source / "CMakeLists.txt").read_text()
    without_avx512 = ["-DTWO_LARGEST_AVX512_KERNEL=OFF"] if "TWO_LARGEST_AVX512_KERNEL" in options else []
    avx2_option = next((name for name in ("TWO_LARGEST_AVX2_KERNEL", "TWO_LARGEST_AVX2") if name in options), None)
    builds = []
    if without_avx512:
        builds.append(("without-avx512", "without AVX-512 (AVX2 kernel)", without_avx512))
    if avx2_option:
        label = "without AVX-512 and AVX2 (SSE4 kernel)" if without_avx512 else "without AVX2 (SSE4 kernel)"
        builds.append(("without-avx2", label, without_avx512 + [f"-D{avx2_option}=OFF"]))
    return builds


def baseline_programs(revision, x86):
    """An earlier commit's two_largest and, on x86-64, its reduced builds."""
    source = BUILD / f"baseline-{revision}-src"
    shutil.rmtree(source, ignore_errors=True)
    source.mkdir(parents=True)
    archive = subprocess.run(["git", "-C", str(ROOT), "archive", revision], check=True, capture_output=True).stdout
    subprocess.run(["tar", "-x", "-C", str(source)], input=archive, check=True)
    build(source, BUILD / f"baseline-{revision}", with_benchmarks=False)
    programs = [Program(f"two_largest at {revision}", [str(BUILD / f"baseline-{revision}" / "two_largest")])]
    for folder, label, options in reduced_builds(source) if x86 else []:
        binary_dir = BUILD / f"baseline-{revision}-{folder}"
        build(source, binary_dir, with_benchmarks=False, extra_options=options)
        programs.append(Program(f"two_largest at {revision} {label}", [str(binary_dir / "two_largest")],
                                reduced=True))
    return programs


def runnable_kernels():
    """The kernels of this build that this CPU runs, the best last, as
    two_largest_with_kernel lists them when given none."""
    usage = subprocess.run([str(BUILD / "two_largest_with_kernel")], capture_output=True, text=True).stderr
    return usage.splitlines()[0].split("one of:")[1].split()


def this_tree_programs(kernels):
    """two_largest and the same build with each other kernel."""
    return [Program("two_largest", [str(BUILD / "two_largest")])] + [
        Program(f"two_largest, {kernel} kernel", [str(BUILD / "two_largest_with_kernel"), kernel], reduced=True)
        for kernel in kernels[:-1]]


def peer_programs():
    awk = shutil.which("awk")
    return [Program("std::cin >>, unsynced with stdio", [str(TOOLS / "cin_unsynced")]),
            Program("std::cin >>", [str(TOOLS / "cin_synced")]),
            Program(f"awk ({os.path.basename(os.path.realpath(awk))})", [awk, "-f", str(ROOT / "bench" / "two_largest.awk")]),
            Program("wc -l (reading alone)", [shutil.which("wc"), "-l"], checked=False)]


def make_input(directory, count, shape):
    path = pathlib.Path(directory) / f"{shape}-{count}.txt"
    if not path.exists():
        with open(path, "wb") as out:
            subprocess.run([str(TOOLS / "make_input"), str(count), shape], stdout=out, check=True)
    return path


def settle_in_page_cache(path):
    """Drops the file from the page cache and reads it back once: how a file
    came into the cache changes a run by up to 1.4 times here."""
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        while os.read(fd, 1 << 20):
            pass
    finally:
        os.close(fd)


@dataclasses.dataclass
class Run:
    seconds: float
    rss_kib: int
    minor_faults: int
    output: bytes


def on_core(core):
    """What a child runs before its program, so that it runs on `core`."""
    return lambda: os.sched_setaffinity(0, {core})


def run_once(program, input_path, through_pipe, feeder_core):
    """One run, its output included: through `cat` on `feeder_core` where
    `through_pipe`, the program on the first core."""
    with tempfile.NamedTemporaryFile("r") as report, open(input_path, "rb") as source:
        measured = [str(TOOLS / "measure"), report.name] + program.command
        start = time.perf_counter()
        feeder = subprocess.Popen(["cat"], stdin=source, stdout=subprocess.PIPE,
                                  preexec_fn=on_core(feeder_core)) if through_pipe else None
        process = subprocess.run(measured, stdin=feeder.stdout if feeder else source, capture_output=True,
                                 preexec_fn=on_core(CORES[0]))
        if feeder is not None:
            feeder.stdout.close()
            feeder.wait()
        wall = time.perf_counter() - start
        seconds, rss_kib, minor_faults, status = report.read().split()
    if int(status) != 0:
        sys.exit(f"compare.py: {program.label} failed with status {status}")
    # Through a pipe, the time is the whole pipeline's.
    return Run(wall if through_pipe else float(seconds), int(rss_kib), int(minor_faults), process.stdout)


@dataclasses.dataclass
class Timing:
    """A program's runs on one input: the median time, the median ratio to
    the reference's time in the same run, the largest peak RSS, the fewest
    and most minor faults, and the first run's output."""
    seconds: float
    ratio: float
    rss_kib: int
    faults: tuple
    output: bytes


def time_in_turns(runs, programs, input_path, through_pipe=False, feeder_core=CORES[0]):
    """The Timing of each program, the first the reference, the programs
    taking turns run after run in a shuffled order."""
    settle_in_page_cache(input_path)
    # A round that does not count: the first read of an input just settled
    # runs slower here, whichever program makes it.
    for program in programs:
        run_once(program, input_path, through_pipe, feeder_core)
    results = [[] for _ in programs]
    order = list(range(len(programs)))
    shuffler = random.Random(len(programs))
    for _ in range(runs):
        shuffler.shuffle(order)
        for i in order:
            results[i].append(run_once(programs[i], input_path, through_pipe, feeder_core))
    reference = [run.seconds for run in results[0]]
    return [Timing(statistics.median(run.seconds for run in runs_of),
                   statistics.median(run.seconds / first for run, first in zip(runs_of, reference)),
                   max(run.rss_kib for run in runs_of),
                   (min(run.minor_faults for run in runs_of), max(run.minor_faults for run in runs_of)),
                   runs_of[0].output) for runs_of in results]


def speed_rows(args, data, shape, builds):
    count = SHAPES.get(shape, SHAPES["random"])
    through_pipe = shape in PIPE_SHAPES
    path = make_input(data, count, "random" if through_pipe else shape)
    feeder_core = CORES[1] if shape == "pipe" else CORES[0]
    if through_pipe:
        programs = [program for program in builds if not program.reduced] + [
            Program("raises the pipe and reads alone (the pipe floor)", [str(TOOLS / "read_floor"), "--reads"],
                    checked=False)]
    else:
        programs = builds + [Program("reads, stores and search alone (the floor)", [str(TOOLS / "read_floor")],
                                     checked=False)]
    progress(f"timing {len(programs)} programs on {shape}, {args.runs} runs each")
    measured = time_in_turns(args.runs, programs, path, through_pipe, feeder_core)
    # The peers take their turns apart, after the builds, and their ratio is
    # of medians: here a program run just after std::cin's takes three times
    # as long, and whichever came next would pay for it.
    peers = peer_programs() if shape == "random" else []
    if peers:
        measured += [dataclasses.replace(timing, ratio=timing.seconds / measured[0].seconds)
                     for timing in time_in_turns(args.runs, peers, path)]
    size_mb = path.stat().st_size / 1e6
    rows = []
    for program, timing in zip(programs + peers, measured):
        if program.checked and timing.output != measured[0].output:
            sys.exit(f"compare.py: {program.label} wrote another report on {shape}:\n{timing.output.decode()}")
        rows.append(f"| {shape} | {program.label} | {timing.seconds * 1000:.1f} ms | {size_mb / timing.seconds:.0f} | "
                    f"{timing.ratio:.2f} | {timing.rss_kib / 1024:.1f} MiB | {timing.faults[0]} to {timing.faults[1]} |")
    return rows


def callgrind_instructions(command, input_path):
    with tempfile.TemporaryDirectory() as out_dir, open(input_path, "rb") as source:
        result = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out_dir}/out"] + command,
                                stdin=source, capture_output=True, text=True)
    match = re.search(r"Collected : (\d+)", result.stderr)
    return int(match.group(1)) if match else float("nan")


def stepped_instructions(command, input_path):
    with open(input_path, "rb") as source:
        result = subprocess.run([str(TOOLS / "count_steps")] + command, stdin=source, capture_output=True, text=True)
    return int(re.search(r"(\d+) instructions", result.stderr).group(1))


def instruction_rows(data, builds, stepped):
    """Instructions an item of each build by callgrind, and of `stepped`, if
    any, by single steps."""
    rows = ["", "| shape | program | instructions / item | counted by |", "|---|---|---:|---|"]
    for shape in SHAPES:
        count = SHAPES[shape] // 10
        path = make_input(data, count, shape)
        progress(f"counting instructions on {shape}")
        for program in builds:
            rows.append(f"| {shape} | {program.label} | {callgrind_instructions(program.command, path) / count:.1f} "
                        "| callgrind |")
        if stepped:
            # Two sizes, differenced, so that start-up and the length do not count.
            steps = (stepped_instructions(stepped.command, make_input(data, 60_000, shape)) -
                     stepped_instructions(stepped.command, make_input(data, 20_000, shape)))
            rows.append(f"| {shape} | {stepped.label} | {steps / 40_000:.1f} | single steps |")
    return rows


def kernel_alone_rows():
    """Each kernel alone over text in memory, by reader_benchmark: the text of
    one read, and that of 10^6 values."""
    progress("timing each kernel alone")
    result = subprocess.run([str(TOOLS / "reader_benchmark"), "--benchmark_filter=kernel_",
                             "--benchmark_format=json", "--benchmark_repetitions=5",
                             "--benchmark_report_aggregates_only=true"], check=True, capture_output=True, text=True)
    texts = {"kernel_in_one_read": "one read (256 KiB)", "kernel_alone": "10^6 values"}
    rows = ["", "| shape | kernel | text | median GB/s, the kernel alone |", "|---|---|---|---:|"]
    for benchmark in json.loads(result.stdout)["benchmarks"]:
        if benchmark["aggregate_name"] == "median":
            which, shape, kernel = benchmark["run_name"].split("/")
            rows.append(f"| {shape} | {kernel} | {texts[which]} | {benchmark['bytes_per_second'] / 1e9:.2f} |")
    return rows


def growth_rows(args, data):
    rows = ["", "| items | median time | ns / item | MB/s | peak RSS | RSS − 4 B/item |", "|---:|---:|---:|---:|---:|---:|"]
    for count in (1_000_000, 10_000_000, 100_000_000):
        path = make_input(data, count, "random")
        progress(f"timing two_largest alone on {count:.0e} items")
        (timing,) = time_in_turns(args.runs, [Program("two_largest", [str(BUILD / "two_largest")])], path)
        overhead_mib = (timing.rss_kib * 1024 - 4 * count) / 2**20
        rows.append(f"| {count:.0e} | {timing.seconds * 1000:.0f} ms | {timing.seconds / count * 1e9:.1f} | "
                    f"{path.stat().st_size / 1e6 / timing.seconds:.0f} | {timing.rss_kib / 1024:.1f} MiB | "
                    f"{overhead_mib:.1f} MiB |")
    return rows


def machine_line(args, reference):
    commit = subprocess.run(["git", "-C", str(ROOT), "rev-parse", "--short", "HEAD"], capture_output=True,
                            text=True).stdout.strip() or "no commit"
    cpu = platform.machine()
    cpuinfo = pathlib.Path("/proc/cpuinfo")
    if cpuinfo.exists():
        cpu = next((line.split(":", 1)[1].strip() for line in cpuinfo.read_text().splitlines()
                    if line.startswith("model name")), cpu)
    command = " ".join(["python3 bench/compare.py"] + sys.argv[1:])
    return (f"{time.strftime('%Y-%m-%d')}, commit {commit}, {cpu}, {os.cpu_count()} cores, {len(CORES)} allowed; "
            f"medians of {args.runs} runs; ratios to {reference} in the same run; made by `{command}`")


def write_document(path, lines):
    text = pathlib.Path(path).read_text()
    begin, end = text.index(DOCUMENT_BEGIN) + len(DOCUMENT_BEGIN), text.index(DOCUMENT_END)
    pathlib.Path(path).write_text(text[:begin] + "\n" + "\n".join(lines) + "\n" + text[end:])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=15, help="runs of each program (default 15)")
    parser.add_argument("--baseline", metavar="REV", action="append", default=[],
                        help="also time two_largest as of this commit (again for more; the first is the reference)")
    parser.add_argument("--more-shapes", action="store_true", help="also time the other shapes of make_input")
    parser.add_argument("--instructions", action="store_true", help="count instructions an item")
    parser.add_argument("--kernel-alone", action="store_true", help="time each kernel alone on text in memory")
    parser.add_argument("--growth", action="store_true", help="also time two_largest on 10^6, 10^7, 10^8 items")
    parser.add_argument("--data", help="folder for the inputs (default: a temporary one, removed after)")
    parser.add_argument("--document", metavar="FILE", help="write the tables into FILE between its markers")
    args = parser.parse_args()
    check_tools(args)

    build(ROOT, BUILD, with_benchmarks=True)
    x86 = platform.machine() in ("x86_64", "AMD64")
    kernels = runnable_kernels()
    baselines = [program for revision in args.baseline for program in baseline_programs(revision, x86)]
    current = this_tree_programs(kernels)
    builds = baselines + current
    data = args.data or tempfile.mkdtemp(prefix="two_largest-bench-")
    lines = [machine_line(args, builds[0].label), "",
             "| shape | program | median time | MB/s | time / reference | peak RSS | minor faults |",
             "|---|---|---:|---:|---:|---:|---:|"]
    try:
        pipe_shapes = list(PIPE_SHAPES) if len(CORES) >= 2 else ["pipe, one core"]
        for shape in list(SHAPES) + pipe_shapes + (list(MORE_SHAPES) if args.more_shapes else []):
            lines += speed_rows(args, data, shape, builds)
        if args.instructions:
            lines += instruction_rows(data, builds, current[0] if kernels[-1] == "avx512" else None)
        if args.kernel_alone:
            lines += kernel_alone_rows()
        if args.growth:
            lines += growth_rows(args, data)
    except (KeyboardInterrupt, Exception, SystemExit) as failure:
        print("\n".join(lines))
        reason = "stopped" if isinstance(failure, KeyboardInterrupt) else f"failed ({failure})"
        sys.exit(f"compare.py: {reason}; above, what was measured before")
    finally:
        if not args.data:
            shutil.rmtree(data)
    print("\n".join(lines))
    if args.document:
        write_document(args.document, lines)


if __name__ == "__main__":
    main()
