#!/usr/bin/env bash
# Runs every test program under Wine (called by test.sh, here or on the test
# machine). Each program runs on a machine of its own (its own copy of the
# prefix, wineserver and X display: scripts/wine-run.sh), so CTest runs as
# many at once as there are processors; locks remain only for what programs
# still share (files of the work tree).
set -euo pipefail
k940_isolated=1
source "$(dirname "$0")/session.sh"
# Deadlines inside the tests stretch on the emulated test machine.
if [[ -n ${K940_IN_TESTVM:-} ]]; then
  export K940_TEST_PATIENCE=${K940_TEST_PATIENCE:-10}
fi
rc=0
ctest --test-dir "$k940_build" --output-on-failure -j "${K940_TEST_JOBS:-$(nproc)}" "$@" || rc=$?
"$k940_root/scripts/slowest-tests.sh" "$k940_build" || true
exit $rc
