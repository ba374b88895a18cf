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
# A program that crashes ends at once with a backtrace on its output instead
# of waiting behind the crash dialog until its test times out.
WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all \
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
WINEPREFIX=$prefix wineserver -w
touch "$prefix/.ready"
