#!/usr/bin/env bash
# The main job's Windows side (called by main.sh, here or on the test machine):
# prints the sample document to the simulated device and writes the pages to out/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/session.sh"
out=$root/out
mkdir -p "$out"
"$root/scripts/wine-run.sh" "$k940_build/bin/printdemo.exe" "Z:${out//\//\\}"
echo "Pages as printed: $out/job-*-page-*.bmp"
