#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in the build tree's private
# prefix (created on first use). CTest uses it as the cross-compiling emulator.
set -uo pipefail
exe=$1; shift
bin=$(cd "$(dirname "$exe")" && pwd)
build=$(dirname "$bin")
# Programs in a subfolder of bin/ (bin/uitest/) share the build's prefix too.
while [[ ! -f $build/CMakeCache.txt && $build != / ]]; do build=$(dirname "$build"); done
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=win32
# Our own spooler stand-in replaces Wine's winspool.drv when it sits beside the
# program, and our TWAIN source manager replaces Wine's twain_32.dll; stand-ins of
# MAPI, newdev and cfgmgr32 beside a program replace Wine's likewise.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winspool.drv,spoolss=n,b;mapi32,twain_32,newdev,cfgmgr32=n,b"}
"$(dirname "$0")/wine-prefix.sh" "$WINEPREFIX" || exit 1
# Wine's helper processes (services, the desktop) can outlive the program and
# would keep a caller's output pipe open: they get a file instead, which is
# copied out once the program has ended.
log=$(mktemp)
wine "$exe" "$@" >"$log" 2>&1 </dev/null
rc=$?
cat "$log"
rm -f "$log"
exit $rc
