#!/usr/bin/env bash
# Fuzz check: builds the libFuzzer targets with clang in build/fuzz and runs
# each one for a while (60 s by default) from its seeds in fuzz/seeds, with
# leak detection on.  Not part of CI (CI replays the committed seeds only);
# run it before a release or after a change to a reader of outside data.  A
# finding (a crash, a leak, a timeout, a sanitizer report, undefined
# behaviour among them) stops that target, leaves its input in
# build/fuzz/findings/<target>/ and makes the script end with status 1
# after the other targets ran.
#   scripts/fuzz.sh [seconds] [parallel targets]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
parallel="${2:-2}"
build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKV_FUZZ=ON -DKV_TESTS=OFF -DKV_BENCH=OFF >/dev/null
cmake --build "$build" -j "$parallel"

run_one() {
    local target="$1" seconds="$2" build="$3" root="$4"
    local corpus="$build/corpus/$target" findings="$build/findings/$target"
    mkdir -p "$corpus" "$findings"
    local seeds=()
    if [ -d "$root/fuzz/seeds/$target" ]; then
        seeds=("$root/fuzz/seeds/$target")
    fi
    # The new corpus goes to build/fuzz; the committed seeds are only read.
    # Leaks of the system libraries are left out as in the tests.
    local status=0
    LSAN_OPTIONS="suppressions=$root/tests/lsan-system.supp" "$build/fuzz/$target" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$findings/" >"$build/$target.log" 2>&1 || status=$?
    # An undefined-behaviour report is a finding even where it did not end
    # the run (the build makes it fatal, but a report must never pass).
    if [ "$status" -eq 0 ] && ! grep -q 'runtime error:' "$build/$target.log"; then
        echo "$target: no finding ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/$target.log" | grep -o '[0-9]*$') runs)"
    else
        echo "$target: FINDING, see $build/$target.log and $findings/"
        return 1
    fi
}
export -f run_one

status=0
targets=()
for src in "$root"/fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$src" .cpp)")
done
printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$build" "$root" || status=1
exit "$status"
