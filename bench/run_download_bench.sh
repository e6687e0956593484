#!/bin/sh
# Builds and runs the download benchmark (about 20 s): bench/run_download_bench.sh [BUILD_DIR]
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/bench}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVQ_WINDOWS=OFF >/dev/null
cmake --build "$build" --target bench_download
"$build/bench/bench_download"
