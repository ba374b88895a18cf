#!/usr/bin/env bash
# Installs what building and testing the suite needs on a Debian machine (run as root).
# Idempotent and quiet: packages already present are not fetched again.
set -euo pipefail

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  fresh_lists=1
fi

for p in g++-mingw-w64-i686-posix mingw-w64-i686-dev mingw-w64-tools wine wine32:i386 \
         xvfb xauth cmake ninja-build googletest; do
  have "$p" || need+=("$p")
done

if ((${#need[@]})); then
  echo "installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
elif [[ -n "${fresh_lists:-}" ]]; then
  apt-get update -qq >/dev/null
fi
