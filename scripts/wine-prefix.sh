#!/usr/bin/env bash
# Creates a Wine prefix once, without installer dialogs. Safe to call from
# several processes at once.
set -euo pipefail
prefix=$1
[[ -f $prefix/.ready ]] && exit 0
mkdir -p "$prefix"
exec 9>"$prefix.lock"
flock 9
[[ -f $prefix/.ready ]] && exit 0
WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  wineboot -i >/dev/null 2>&1
WINEPREFIX=$prefix wineserver -w
touch "$prefix/.ready"
