#!/usr/bin/env bash
# The main job's Windows side (called by main.sh, here or on the test machine):
# prints the sample document to the simulated device and writes the pages to
# out/, then shows the settings utility on that device (pictures in out/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/session.sh"
out=$root/out
mkdir -p "$out"
# The emulated test machine is many times slower: it prints the pages at 100 dpi.
dpi=300
[[ -n ${K940_IN_TESTVM:-} ]] && dpi=100
"$root/scripts/wine-run.sh" "$k940_build/bin/printdemo.exe" "Z:${out//\//\\}" "$dpi"
echo "Pages as printed: $out/job-*-page-*.bmp"
# The settings utility on the same device: its start, a panel clock event and
# pictures of its settings dialog.
"$root/scripts/wine-run.sh" "$k940_build/bin/utilitydemo.exe" "Z:${out//\//\\}"
