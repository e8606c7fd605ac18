#!/bin/sh
# Installs, builds with warnings as errors, and runs the whole test suite twice: as is and
# under a French locale. The tests get a private D-Bus session bus and a temporary folder of
# their own. The run fails when the tests leave anything behind: a file in the work tree, or
# anything in their temporary folder.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh -DBRUMACAST_WERROR=ON
root=$(pwd)
before=$(git status --porcelain --untracked-files=all)
TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/brumacast-suite-XXXXXX")
export TMPDIR
cd build
jobs=$(nproc)
status=0
dbus-run-session -- ctest --output-on-failure -j "$jobs" || status=1
LC_ALL=fr_FR.UTF-8 LANG=fr_FR.UTF-8 dbus-run-session -- ctest --output-on-failure -j "$jobs" ||
    status=1
cd "$root"

after=$(git status --porcelain --untracked-files=all)
if [ "$after" != "$before" ]; then
    echo "The tests changed the work tree (git status --porcelain):" >&2
    printf '%s\n' "$after" >&2
    status=1
fi
# A test program's folder goes a moment after the program ends, when it was killed.
tries=0
while [ -n "$(ls -A "$TMPDIR")" ] && [ $tries -lt 50 ]; do
    sleep 0.2
    tries=$((tries + 1))
done
if [ -n "$(ls -A "$TMPDIR")" ]; then
    echo "The tests left these in their temporary folder $TMPDIR:" >&2
    ls -A "$TMPDIR" >&2
    status=1
else
    rmdir "$TMPDIR"
fi
exit $status
