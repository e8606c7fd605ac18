#!/bin/sh
# Configures and builds into build/ (extra CMake arguments are passed on).
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja "$@"
cmake --build build
