#!/bin/sh
# Configures and builds into build/ (extra CMake arguments are passed on to the configuration).
# With --target NAME first, builds that target and what it depends on instead of everything.
set -e
cd "$(dirname "$0")/.."
target=""
if [ "${1:-}" = "--target" ]; then
    target=$2
    shift 2
fi
cmake -S . -B build -G Ninja "$@"
if [ -n "$target" ]; then
    cmake --build build --target "$target"
else
    cmake --build build
fi
