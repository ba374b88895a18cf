#!/usr/bin/env bash
# Creates a Wine prefix once, without installer dialogs, with the settings
# the suite's programs run under. Safe to call from several processes at once.
set -euo pipefail
prefix=$(realpath -m "$1")
# Raised whenever settings() changes, so prefixes made before get them too.
settings_stamp=$prefix/.k940-settings-2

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
settings() {
  local reg=(env WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all wine reg add)
  # A program that crashes ends at once with a backtrace on its output instead
  # of waiting behind the crash dialog until its test times out.
  "${reg[@]}" 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  # No window manager runs on these displays: Wine's windows are its own to
  # place. Left "managed", every window Wine hides waits two seconds for a
  # window manager to withdraw it.
  "${reg[@]}" 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  WINEPREFIX=$prefix wineserver -w
  touch "$settings_stamp"
}

if [[ -f $prefix/.ready ]]; then
  [[ -f $settings_stamp ]] && ! linked_user_folders && exit 0
  exec 9>"$prefix.lock"
  flock 9
  [[ -f $settings_stamp ]] || settings
  user_folders
  exit 0
fi
mkdir -p "$prefix"
exec 9>"$prefix.lock"
flock 9
[[ -f $prefix/.ready ]] && { [[ -f $settings_stamp ]] || settings; user_folders; exit 0; }
WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  wineboot -i >/dev/null 2>&1
settings
user_folders
touch "$prefix/.ready"
