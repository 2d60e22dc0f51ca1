#!/usr/bin/env bash
# Test: builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build/asan (the fuzz targets included) and runs every test through ctest,
# the fuzz targets' replays of their committed inputs among them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
# Core is the ground floor: it includes no header of another folder.
if grep -rn '#include "' "$root/src/core" | grep -v '#include "core/'; then
    echo "src/core includes a header from above core" >&2
    exit 1
fi
# The floors above core: state below the subsystems, the frame on top; no
# include from a lower floor to a higher one, no frame header outside the
# frame (scripts/check_floors.sh, its exceptions in floor_exceptions.txt).
if ! bash "$root/scripts/check_floors.sh" "$root"; then
    echo "an include crosses the floors upwards" >&2
    exit 1
fi
jobs="$(nproc)"
cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_TESTS=ON -DKV_BENCH=ON
# The build links every fuzz target (fuzz/fuzz_*.cpp) to a replay entry
# point; ctest runs each over its committed inputs in fuzz/seeds/<target>/.
cmake --build "$root/build/asan" -j "$jobs"
cd "$root/build/asan"
# Each suite's tests run in a shuffled order, so that a test that passes
# only after another (or breaks the one after it) shows.  The order follows
# the commit tested, so a run can be repeated: GTEST_RANDOM_SEED=N runs the
# order of seed N again (and --gtest_shuffle --gtest_random_seed=N one
# program's).
export GTEST_SHUFFLE=1
if [ -z "${GTEST_RANDOM_SEED:-}" ]; then
    commit="$(git -C "$root" rev-parse HEAD 2>/dev/null || echo 0)"
    GTEST_RANDOM_SEED=$(( 16#${commit:0:7} % 99999 + 1 ))
fi
export GTEST_RANDOM_SEED
echo "tests run in shuffled order, seed $GTEST_RANDOM_SEED"
status=0
# --timeout is the limit of a case that sets none: each test suite's case
# sets its own (cmake/TestSuitesList.cmake), which its tests' waits read.
# One case more than there are processors: some cases wait on the programs
# they start or on a virtual X server, and on two processors two cases left
# them idle a twelfth of the run (three: 1 %, and the run 12 % shorter).
ctest --output-on-failure -j "$((jobs + 1))" --timeout 600 || status=$?
echo "fuzz target replays of the committed inputs:"
grep -h -E '^fuzz_[a-z0-9_]+: ran [0-9]+ inputs?$' Testing/Temporary/LastTest.log | sort || true
exit "$status"
