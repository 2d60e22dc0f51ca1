#!/usr/bin/env bash
# Test: builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build/asan and runs every test through ctest.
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
cmake --build "$root/build/asan" -j "$jobs"
cd "$root/build/asan"
ctest --output-on-failure -j "$jobs" --timeout 600
# Fuzz targets: clang reads every source file they are built from (the
# engine's and their own) in a syntax-only pass over the compile commands of
# a clang fuzz configuration in build/fuzz-check, so that code clang refuses
# shows here without the cost of compiling it twice.  scripts/fuzz.sh builds
# optimised targets in build/fuzz and runs them.
fuzz_build="$root/build/fuzz-check"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=None \
    -DKV_FUZZ=ON -DKV_TESTS=OFF -DKV_BENCH=OFF > /dev/null
# The compile commands of the sources in the tree (generated ones are left
# out: they exist only once their generators have run), without their
# object and dependency files.
ninja -C "$fuzz_build" -t commands | grep -E -- " -c ($root/src/|$root/fuzz/)" \
    | sed -E -e 's/^[^ ]*ccache //' -e 's/ -(o|MT|MF) [^ ]+//g' -e 's/ -MD//' -e 's/$/ -fsyntax-only/' > "$fuzz_build/syntax-check.sh"
count="$(wc -l < "$fuzz_build/syntax-check.sh")"
if [ "$count" -lt 100 ]; then
    echo "the fuzz configuration lists only $count compile commands" >&2
    exit 1
fi
tr '\n' '\0' < "$fuzz_build/syntax-check.sh" | xargs -0 -n 1 -P "$jobs" sh -c
echo "clang accepted the $count source files of the fuzz targets"
