#!/usr/bin/env bash
# Creates a Wine prefix once, without installer dialogs. Safe to call from
# several processes at once.
set -euo pipefail
prefix=$1

# Wine links the user's Desktop, Documents, Pictures and the like to the
# host's home folder; programs under test must not write there, so they
# become plain folders of the prefix.
user_folders() {
  local d
  for d in "$prefix"/drive_c/users/*/{Desktop,Documents,Downloads,Music,Pictures,Videos}; do
    if [[ -L $d ]]; then
      rm -f "$d" && mkdir -p "$d"
    fi
  done
}
linked_user_folders() {
  local d
  for d in "$prefix"/drive_c/users/*/{Desktop,Documents,Downloads,Music,Pictures,Videos}; do
    [[ -L $d ]] && return 0
  done
  return 1
}

# No window manager runs on the programs' X displays. Wine hands top-level
# windows to a window manager by default and then waits up to two seconds
# for one to withdraw each such window it hides or destroys; with the windows
# its own (unmanaged) it draws their frames itself and never waits.
unmanaged_windows() {
  WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all \
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  WINEPREFIX=$prefix wineserver -w
}
has_unmanaged_windows() { grep -q '^"Managed"="N"' "$prefix/user.reg" 2>/dev/null; }

if [[ -f $prefix/.ready ]]; then
  ! linked_user_folders && has_unmanaged_windows && exit 0
  exec 9>"$prefix.lock"
  flock 9
  user_folders
  has_unmanaged_windows || unmanaged_windows
  exit 0
fi
mkdir -p "$prefix"
exec 9>"$prefix.lock"
flock 9
[[ -f $prefix/.ready ]] && { user_folders; has_unmanaged_windows || unmanaged_windows; exit 0; }
WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  wineboot -i >/dev/null 2>&1
# A program that crashes ends at once with a backtrace on its output instead
# of waiting behind the crash dialog until its test times out.
WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all \
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
WINEPREFIX=$prefix wineserver -w
unmanaged_windows
user_folders
touch "$prefix/.ready"
