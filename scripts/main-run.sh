#!/usr/bin/env bash
# The main job's Windows side (called by main.sh, here or on the test machine):
# prints the sample document to the simulated device through the NT and the
# Windows 9x print roads and writes the pages to out/, then shows the settings utility on that device (pictures in out/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/session.sh"
out=$root/out
mkdir -p "$out"
# The programs run in out/: what one keeps in its current folder (the scanner
# window's last preview, Prescan.dib) stays with the job's other files.
cd "$out"
# The emulated test machine is many times slower: it prints the pages at 100 dpi.
dpi=300
[[ -n ${K940_IN_TESTVM:-} ]] && dpi=100
# There the demonstrations' deadlines stretch as the tests' do.
[[ -n ${K940_IN_TESTVM:-} ]] && export K940_TEST_PATIENCE=${K940_TEST_PATIENCE:-10}
rm -f "$out"/properties-*.bmp "$out/status-window.bmp"
"$root/scripts/wine-run.sh" "$k940_build/bin/printdemo.exe" "Z:${out//\//\\}" "$dpi"
# The same document's Windows 9x road: spooled in the 9x driver's own format,
# despooled by the print processor, two pages a sheet; its sheets are added.
"$root/scripts/wine-run.sh" "$k940_build/bin/printdemo9x.exe" "Z:${out//\//\\}" "$dpi"
echo "Pages as printed: $out/job-*-page-*.bmp"
echo "Printing preferences and the status window: $out/properties-*.bmp, $out/status-window.bmp"
# The settings utility on the same device: its start, a panel clock event,
# Scan To through the program and the scanner's data source (out/scans),
# pictures of its settings dialog; then the panel's Scan To and PC copy
# answered by the tool, the copy printed as the device's next job.
"$root/scripts/wine-run.sh" "$k940_build/bin/utilitydemo.exe" "Z:${out//\//\\}" "$dpi" || echo "utilitydemo: FAILED"

# Three scans of the simulated scanner's chart as an imaging application makes
# them: through the TWAIN source manager stand-in and the data source
# Fotivo32 (installed into the prefix's Windows directory by the first scan).
rm -rf "$out/scanner-device"
export K940_DEVICE_DIR="Z:${out//\//\\}\\scanner-device"
scan() {  # output file, transfer, then twainscan's options
  local file=$1 xfer=$2; shift 2
  local start end text rc=0
  start=$(date +%s.%N)
  text=$("$root/scripts/wine-run.sh" "$k940_build/bin/twainscan.exe" --install --identity --xfer "$xfer" \
         --out "Z:${out//\//\\}\\$file" "$@") || rc=$?
  end=$(date +%s.%N)
  local image chart
  image=$(grep -m1 '^image 1:' <<<"$text" | sed -E 's/^image 1: ([0-9]+ x [0-9]+), ([0-9]+ bits).*/\1, \2/' || true)
  chart=$(grep -m1 '^chart:' <<<"$text" || echo "chart: not compared")
  if [[ $rc -ne 0 || -z $image ]]; then
    echo "scan $file: FAILED ($xfer): $(grep -v '^image' <<<"$text" | tr '\n' ' ')"
    return 0
  fi
  printf 'scan %s: %s, %s transfer, %.1f s, %s\n' "$file" "$image" "$xfer" "$(awk "BEGIN { print $end - $start }")" "$chart"
}
scan scan-native.bmp native --pixel rgb --res 100 --frame 0,0,8,3 --check-chart
scan scan-memory.bmp memory --pixel gray --res 150 --check-chart
scan scan-file.bmp file --pixel bw --res 200 --check-chart
rm -f "$out"/scan-*.bmp.*.bmp  # the file transfer's own copy
echo "Scans: $out/scan-*.bmp"

# The scanner window as a person uses it, through the source manager: a
# script with real input previews, drags a frame over the colour patches,
# picks 150 dpi, opens the Advanced dialog (captured) and cancels it, and
# scans; pictures of the window and the dialog beside the image.
rm -f "$out/scan-ui.bmp" "$out/ui-window.bmp" "$out/ui-enhancement.bmp"
ui_start=$(date +%s.%N)
ui_rc=0
ui_text=$("$root/scripts/wine-run.sh" "$k940_build/bin/twainscan.exe" --install --identity --ui \
          --script "Z:${root//\//\\}\\tools\\twainscan\\scripts\\demo-ui.txt" \
          --out "Z:${out//\//\\}\\scan-ui.bmp" --check-chart) || ui_rc=$?
ui_end=$(date +%s.%N)
ui_image=$(grep -m1 '^image 1:' <<<"$ui_text" | sed -E 's/^image 1: ([0-9]+ x [0-9]+), ([0-9]+ bits), [a-z]+, ([0-9]+)\/.*/\1, \2, \3 dpi/' || true)
ui_frame=$(grep -m1 '^frame:' <<<"$ui_text" | sed 's/^frame: //' || true)
ui_chart=$(grep -m1 '^chart:' <<<"$ui_text" || echo "chart: not compared")
if [[ $ui_rc -ne 0 || -z $ui_image ]]; then
  echo "scan-ui: FAILED: $(grep -v '^image' <<<"$ui_text" | tr '\n' ' ')"
else
  printf 'scan-ui.bmp through the scanner window: frame %s, %s, %s, %s, %.1f s\n' "$ui_frame" "$ui_image" \
    "$(grep -m1 '^preview scans:' <<<"$ui_text")" "$ui_chart" "$(awk "BEGIN { print $ui_end - $ui_start }")"
fi
echo "The scanner window and its Advanced dialog: $out/ui-window.bmp, $out/ui-enhancement.bmp"
