#!/usr/bin/env bash
# Runs every test program under Wine (called by test.sh, here or on the test machine).
set -euo pipefail
source "$(dirname "$0")/session.sh"
# Deadlines inside the tests stretch on the emulated test machine.
# There the programs also run one at a time: run side by side on the slow
# machine, programs that drive windows, focus and the one desktop stalled
# each other until their time limits.
jobs=$(nproc)
if [[ -n ${K940_IN_TESTVM:-} ]]; then
  export K940_TEST_PATIENCE=${K940_TEST_PATIENCE:-10}
  jobs=1
fi
ctest --test-dir "$k940_build" --output-on-failure -j "${K940_TEST_JOBS:-$jobs}" "$@"
