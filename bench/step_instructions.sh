#!/usr/bin/env bash
# Instructions an item of a program on this CPU, counted by single-stepping
# it with ptrace (bench/count_steps), for code that neither callgrind nor
# qemu-user runs (the AVX-512 kernel) and where the machine has no hardware
# counters:
#   bench/step_instructions.sh PROGRAM SHAPE
# for example `bench/step_instructions.sh build-bench/two_largest random`.
# The count for 20000 items is taken from the count for 60000, so that
# start-up and the length do not count; each run takes a minute or two.
# SHAPE is one of bench/make_input's; the inputs come from build-bench
# (build it with compare.py).
set -euo pipefail
program=$1 shape=$2
tools="$(dirname "$0")/../build-bench/bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

instructions() {
  "$tools/make_input" "$1" "$shape" >"$work/input"
  "$tools/count_steps" "$program" <"$work/input" 2>&1 >/dev/null | sed -n 's/ instructions$//p'
}

small=$(instructions 20000)
large=$(instructions 60000)
echo "$shape: $(((large - small) / 40000)) instructions an item"
