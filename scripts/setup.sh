#!/usr/bin/env bash
# Set-up: installs the packages the project needs, then configures and builds a
# release build in build/release.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=ON -DKV_BENCH=ON
cmake --build "$root/build/release"
echo "Built: $root/build/release/kestro-vark"
