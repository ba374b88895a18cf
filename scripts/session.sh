# Sourced by the scripts that run Windows programs: makes the Wine prefix and
# starts what the programs share (a persistent wineserver, Xvfb when no
# display is set), and stops everything it started when the calling script
# exits. A script that runs every program on a machine of its own (the test
# runner) sets k940_isolated=1 first: it then gets only the prefixes.
k940_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
k940_build=${BUILD_DIR:-$k940_root/build}
# On the test machine the prefix lives in its memory, not on the shared tree.
if [[ -n ${K940_IN_TESTVM:-} ]]; then
  export WINEPREFIX=/tmp/k940-wineprefix
else
  export WINEPREFIX=$k940_build/wineprefix
fi
export WINEDEBUG=-all
export WINEARCH=win32
# The test machine starts from a prefix made on an earlier run when it has one
# (making one there takes minutes) and leaves a new one for run.sh to keep.
k940_prefix_tar=$k940_root/.testvm/prefix.tar
if [[ -n ${K940_IN_TESTVM:-} && ! -f $WINEPREFIX/.ready && -f $k940_prefix_tar ]]; then
  # A kept prefix that does not unpack whole (a run stopped while keeping it
  # before it was written whole) is thrown away and made anew.
  if ! { mkdir -p "$WINEPREFIX" && tar -xf "$k940_prefix_tar" -C "$WINEPREFIX"; }; then
    echo "The kept Wine prefix is damaged: making a new one." >&2
    rm -rf "$WINEPREFIX" "$k940_prefix_tar"
  fi
fi
# A kept prefix that wine-prefix.sh had to bring up to date is kept anew.
if [[ -n ${K940_IN_TESTVM:-} ]]; then
  k940_registry_before=$(stat -c %Y "$WINEPREFIX/user.reg" 2>/dev/null || echo none)
  "$k940_root/scripts/wine-prefix.sh" "$WINEPREFIX"
  if [[ ! -f $k940_prefix_tar || $(stat -c %Y "$WINEPREFIX/user.reg") != "$k940_registry_before" ]]; then
    # Written beside and renamed, so a stopped run never leaves half a prefix.
    mkdir -p "${k940_prefix_tar%/*}" && tar -cf "$k940_prefix_tar.$$" -C "$WINEPREFIX" . &&
      mv -f "$k940_prefix_tar.$$" "$k940_prefix_tar"
  fi
fi
[[ -n ${k940_isolated:-} && -z ${K940_IN_TESTVM:-} ]] || "$k940_root/scripts/wine-prefix.sh" "$WINEPREFIX"

if [[ -n ${k940_isolated:-} ]]; then
  # The programs' machines are copies of a prefix no program writes to: on the
  # test machine the one just unpacked, here one beside the main job's.
  if [[ -n ${K940_IN_TESTVM:-} ]]; then
    export K940_ISOLATE_PREFIX=$WINEPREFIX
  else
    export K940_ISOLATE_PREFIX=$k940_build/wineprefix-tests
    "$k940_root/scripts/wine-prefix.sh" "$K940_ISOLATE_PREFIX"
  fi
  export K940_ISOLATE=1
  K940_ISOLATE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/k940-tests.XXXXXX")
  export K940_ISOLATE_DIR
  # A program stopped at its time limit leaves its machine behind. Cleaning
  # up never changes the script's result: under set -e a kill of an Xvfb
  # that had already gone made a run whose tests all passed exit with 1.
  k940_stop() {
    set +e
    local run
    for run in "$K940_ISOLATE_DIR"/k940-run.*; do
      [[ -d $run ]] || continue
      WINEPREFIX=$run/prefix wineserver -k 2>/dev/null || true
      [[ -f $run/xvfb.pid ]] && kill "$(cat "$run/xvfb.pid")" 2>/dev/null
      umount "$run/prefix" 2>/dev/null || umount -l "$run/prefix" 2>/dev/null || true
    done
    rm -rf "$K940_ISOLATE_DIR"
  }
  trap k940_stop EXIT
  return 0
fi

k940_xvfb_pid=
k940_stop() {
  set +e
  WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true
  if [[ -n $k940_xvfb_pid ]]; then
    kill "$k940_xvfb_pid" 2>/dev/null || true
    wait "$k940_xvfb_pid" 2>/dev/null || true
  fi
}
trap k940_stop EXIT

if [[ -z ${DISPLAY:-} ]]; then
  for n in $(seq 91 140); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    k940_xvfb_pid=$!
    for _ in $(seq 50); do
      [[ -e /tmp/.X11-unix/X$n ]] && break
      sleep 0.1
    done
    export DISPLAY=":$n"
    break
  done
fi
# Keep one wineserver for the whole run: each program then starts faster.
wineserver -p 2>/dev/null || true
