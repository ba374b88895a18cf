#!/usr/bin/env bash
# Prints the slowest test programs of the last run from CTest's cost data
# (the seconds CTest keeps for each, slowest first) and their total.
# Usage: slowest-tests.sh [build folder] [how many, default 15]
set -euo pipefail
build=${1:-${BUILD_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build}}
count=${2:-15}
data=$build/Testing/Temporary/CTestCostData.txt
[[ -f $data ]] || { echo "no cost data in $build (run the tests first)" >&2; exit 1; }
# Lines "name runs average-seconds" up to the "---" line of failed tests.
awk -v n="$count" '
  $0 == "---" { exit }
  NF == 3 { total += $3; line[NR] = sprintf("%8.1f s  %s", $3, $1) }
  END {
    printf "Slowest test programs (CTest cost data, %.0f s over %d programs):\n", total, length(line)
    for (i in line) print line[i] | "sort -rn | head -n " n
  }' "$data"
