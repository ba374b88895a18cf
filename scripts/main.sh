#!/usr/bin/env bash
# The main job. Until the whole print road is built this builds the suite and
# lists each deliverable with the names it exports.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" >/dev/null
build=${BUILD_DIR:-$root/build}
while IFS='|' read -r kind file path _ _; do
  [[ -z $kind ]] && continue
  echo "$file ($kind)"
  i686-w64-mingw32-objdump -p "$path" |
    awk '/^\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^$/ {on=0} on {print "    " $NF}'
done < "$build/bin/deliverables.txt"
