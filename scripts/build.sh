#!/usr/bin/env bash
# Configures and builds the suite in $BUILD_DIR (default: build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
# With ccache, work trees of the same sources share compiled objects.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Windows programs that run on the emulated test machine get four times longer.
timeout=300
"$root/scripts/testvm/needed.sh" && timeout=1200
# Configure every time: parts are found by looking at the folders, so a new
# folder must be seen even in an existing build tree.
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} -DK940_TEST_TIMEOUT=$timeout "${launcher[@]}" >/dev/null
cmake --build "$build" -- ${NINJA_FLAGS:-}
