#!/usr/bin/env bash
# Exits 0 when Windows programs must run on the test machine: this host cannot
# execute 32-bit x86 code (a virtual machine without compatibility mode), so
# its own 32-bit Wine cannot start. K940_TESTVM=1 or 0 decides it by hand.
case ${K940_TESTVM:-} in
  1) exit 0 ;;
  0) exit 1 ;;
esac
out=$(timeout 60 /usr/lib/wine/wine --version 2>/dev/null) && [[ $out == wine-* ]] && exit 1
exit 0
