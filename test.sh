#!/usr/bin/env bash
# Builds everything (tests and benchmarks) with the address and undefined-behaviour
# sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh xvfb xauth openbox xdotool weston
build=build/asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLVA_SANITIZE=ON >/dev/null
cmake --build "$build"
jobs=$(nproc)
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
