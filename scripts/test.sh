#!/bin/sh
# Installs, builds with warnings as errors, and runs the whole test suite twice: as is and
# under a French locale. The tests get a private D-Bus session bus.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh -DBRUMACAST_WERROR=ON
cd build
jobs=$(nproc)
dbus-run-session -- ctest --output-on-failure -j "$jobs"
LC_ALL=fr_FR.UTF-8 LANG=fr_FR.UTF-8 dbus-run-session -- ctest --output-on-failure -j "$jobs"
