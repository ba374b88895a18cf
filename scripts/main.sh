#!/usr/bin/env bash
# The main job: prints a sample document of two A4 pages through the whole NT
# print road (graphics engine stand-in, graphics driver TsyGrxNT in back-end
# mode, back end CVVJcc32 and the imaging library stand-in, spooler stand-in,
# language monitor CVTSYMON with its USB port monitor, device-channel
# stand-in) to the simulated K940, which writes each printed page as a
# picture into out/, and ends with a short summary; then shows the settings
# utility COR940SU.exe on the same device (tools/utilitydemo).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" >/dev/null
exec "$root/scripts/windows-side.sh" "$root/scripts/main-run.sh"
