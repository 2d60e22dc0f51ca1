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
# Fuzz targets: configured and compiled with clang in build/fuzz-check, not
# run (scripts/fuzz.sh builds optimised ones in build/fuzz and runs them), so
# that a change clang refuses shows here.  Unoptimised, without debug data:
# only whether clang takes the code matters.
(
    fuzz_build="$root/build/fuzz-check"
    CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=None \
        -DCMAKE_C_FLAGS=-O0 -DCMAKE_CXX_FLAGS=-O0 -DKV_FUZZ=ON -DKV_TESTS=OFF -DKV_BENCH=OFF
    cmake --build "$fuzz_build" -j "$(nproc)"
)
