#!/usr/bin/env bash
# Runs a Windows program of the build under Wine. CTest uses it as the
# cross-compiling emulator. Usage: wine-run.sh <program.exe> [args...]
#
# By default the program runs in the build tree's prefix (created on first
# use) on the caller's display. With K940_ISOLATE set (the test runner sets
# it) the program gets a machine of its own: a copy-on-write copy of the
# tests' prefix (K940_ISOLATE_PREFIX) with its own wineserver, and an X
# display of its own. Programs side by side then share no windows, focus,
# pointer, desktop, registry, named objects or system folder, and it starts
# in a working folder of its own (files a program keeps in its current folder
# stay apart); everything is removed when the program ends.
#
# The program's output is passed through as it comes, so a program stopped at
# its time limit shows how far it got. Wine's helper processes (services, the
# desktop) can outlive the program and would keep a caller's pipe open: they
# write to a file, which is followed until the program ends.
set -uo pipefail
exe=$1; shift
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$(dirname "$exe")" && pwd)
exe=$bin/$(basename "$exe")
build=$(dirname "$bin")
# Programs in a subfolder of bin/ (bin/uitest/) belong to the same build.
while [[ ! -f $build/CMakeCache.txt && $build != / ]]; do build=$(dirname "$build"); done
export WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=win32
# Our own spooler stand-in replaces Wine's winspool.drv when it sits beside the
# program, and our TWAIN source manager replaces Wine's twain_32.dll; stand-ins of
# MAPI, newdev and cfgmgr32 beside a program replace Wine's likewise.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winspool.drv,spoolss=n,b;mapi32,twain_32,newdev,cfgmgr32=n,b"}

# The program's own machine, when asked for: set up by isolate(), taken down
# by finish().
work= xvfb= mounted= pid= follower=
isolate() {
  local master=${K940_ISOLATE_PREFIX:-$build/wineprefix-tests}
  "$here/wine-prefix.sh" "$master" || return 1
  local parent=${K940_ISOLATE_DIR:-${TMPDIR:-/tmp}}
  mkdir -p "$parent" && work=$(mktemp -d "$parent/k940-run.XXXXXX") || return 1
  mkdir -p "$work/upper" "$work/scratch" "$work/prefix" "$work/cwd"
  # Copy on write where the system has overlays; a whole copy elsewhere.
  if mount -t overlay overlay -o "lowerdir=$master,upperdir=$work/upper,workdir=$work/scratch" \
       "$work/prefix" 2>/dev/null; then
    mounted=1
  else
    cp -a "$master/." "$work/prefix/" || return 1
  fi
  export WINEPREFIX=$work/prefix
  # Xvfb picks a free display and names it once it takes connections.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  echo "$xvfb" >"$work/xvfb.pid"
  local tries
  for ((tries = 0; tries < 600; tries++)); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  [[ -s $work/display ]] || { echo "wine-run: Xvfb did not start" >&2; return 1; }
  export DISPLAY=:$(head -n 1 "$work/display")
}
finish() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null
  [[ -n $follower ]] && { wait "$follower" 2>/dev/null; }
  if [[ -n $work ]]; then
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    [[ -n $xvfb ]] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
    [[ -n $mounted ]] && { umount "$work/prefix" 2>/dev/null || umount -l "$work/prefix" 2>/dev/null; }
    rm -rf "$work"
  fi
}
trap 'finish; exit 143' TERM INT HUP

if [[ -n ${K940_ISOLATE:-} ]]; then
  isolate || { finish; exit 1; }
  cd "$work/cwd" || { finish; exit 1; }
  log=$work/output
else
  export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
  "$here/wine-prefix.sh" "$WINEPREFIX" || exit 1
  log=$(mktemp)
fi

# The file exists before its follower starts (the shell makes it in the child).
: >"$log"
wine "$exe" "$@" >"$log" 2>&1 </dev/null &
pid=$!
tail -n +1 -s 0.2 -f --pid="$pid" "$log" &
follower=$!
wait "$pid"
rc=$?
pid=
finish
[[ -n $work ]] || rm -f "$log"
exit $rc
