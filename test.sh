#!/usr/bin/env bash
# Checks the sources' layout, builds everything (tests and benchmarks) with the address and
# undefined-behaviour sanitizers, warnings as errors, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh xvfb xauth openbox xdotool weston clang-format
scripts/check-sources.sh
build=build/asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLVA_SANITIZE=ON -DTOLVA_WERROR=ON >/dev/null
cmake --build "$build"
jobs=$(nproc)
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
