#!/usr/bin/env bash
# Instructions an item of a program for another CPU, counted under qemu-user:
#   bench/qemu_instructions.sh QEMU PROGRAM SHAPE
# for example `bench/qemu_instructions.sh qemu-aarch64 build/aarch64/two_largest random`.
# qemu logs every instruction it runs (-singlestep -d exec,nochain); the
# count for 20000 items is taken from the count for 60000, so that start-up
# and the length do not count. SHAPE is one of bench/make_input's; the
# inputs come from build-bench/bench/make_input (build it with compare.py).
set -euo pipefail
qemu=$1 program=$2 shape=$3
make_input="$(dirname "$0")/../build-bench/bench/make_input"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

instructions() {
  "$make_input" "$1" "$shape" >"$work/input"
  "$qemu" -singlestep -d exec,nochain -D "$work/log" "$program" <"$work/input" >/dev/null
  wc -l <"$work/log"
}

small=$(instructions 20000)
large=$(instructions 60000)
echo "$shape: $(((large - small) / 40000)) instructions an item"
