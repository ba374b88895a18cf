#!/usr/bin/env bash
# Runs a script that starts Windows programs (the tests, the main job) where
# 32-bit Wine can run: on this host, or on the test machine (testvm/) when
# this host cannot execute 32-bit x86 code. Usage: windows-side.sh <script> [args...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if ! "$root/scripts/testvm/needed.sh"; then
  exec "$@"
fi
build=${BUILD_DIR:-$root/build}
mkdir -p "$build"
# A job file of its own, so two runs from one tree do not take each other's.
job=$(mktemp "$build/testvm-job.XXXXXX.sh")
trap 'rm -f "$job" "$job.rc"' EXIT
{
  echo "cd $(printf %q "$PWD")"
  echo "export BUILD_DIR=$(printf %q "$build") K940_IN_TESTVM=1"
  printf '%q ' "$@"; echo
} >"$job"
if [[ ${K940_TESTVM:-} == 1 ]]; then
  echo "K940_TESTVM=1: running on the emulated test machine."
else
  echo "This host cannot run 32-bit x86 code: running on the emulated test machine."
fi
"$root/scripts/testvm/run.sh" "$root" "$job"
