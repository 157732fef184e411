#!/usr/bin/env bash
# Builds an optimised editor and starts it on a sample game folder.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tolvaeditor tolva_sample_folder
"$build/tools/tolva_sample_folder" "$build/sample-game"
cd "$build/sample-game"
exec "../app/tolvaeditor" "$@"
