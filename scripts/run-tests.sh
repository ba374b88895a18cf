#!/usr/bin/env bash
# Runs every test program under Wine (called by test.sh, here or on the test machine).
set -euo pipefail
source "$(dirname "$0")/session.sh"
# Deadlines inside the tests stretch on the emulated test machine.
[[ -n ${K940_IN_TESTVM:-} ]] && export K940_TEST_PATIENCE=${K940_TEST_PATIENCE:-10}
ctest --test-dir "$k940_build" --output-on-failure -j "${K940_TEST_JOBS:-$(nproc)}" "$@"
