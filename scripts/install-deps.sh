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
         xvfb xauth cmake ninja-build googletest libjpeg62-turbo:i386 libtiff6:i386; do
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

# A host that cannot run 32-bit x86 code runs the Windows side on an emulated
# test machine (scripts/testvm/).
if "$(dirname "$0")/testvm/needed.sh"; then
  vm=()
  for p in qemu-system-x86 qemu-utils debootstrap e2fsprogs; do
    have "$p" || vm+=("$p")
  done
  if ((${#vm[@]})); then
    echo "installing: ${vm[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y -qq --no-install-recommends "${vm[@]}" >/dev/null
  fi
fi
