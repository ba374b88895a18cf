#!/usr/bin/env bash
# The main job: prints a sample document of two A4 pages through the whole NT
# print road (graphics engine stand-in, graphics driver TsyGrxNT in back-end
# mode, back end CVVJcc32 and the imaging library stand-in, spooler stand-in,
# language monitor CVTSYMON with its USB port monitor, device-channel
# stand-in) to the simulated K940, which writes each printed page as a
# picture into out/, and ends with a short summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" >/dev/null
source "$root/scripts/session.sh"
out=$root/out
mkdir -p "$out"
"$root/scripts/wine-run.sh" "$k940_build/bin/printdemo.exe" "Z:${out//\//\\}"
echo "Pages as printed: $out/job-*-page-*.bmp"
