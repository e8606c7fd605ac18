#!/bin/sh
# Installs, builds with warnings as errors, and runs the whole test suite twice: as is and
# under a French locale. Then what CI proves besides: the whole suite again under
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer, the threaded tests under
# ThreadSanitizer (scripts/sanitize.sh), and every fuzz target for a minute (scripts/fuzz.sh).
# With --plain only the two runs of the suite.
#
# The tests get a private D-Bus session bus and a temporary folder of their own. The run fails
# when a test, a sanitizer or a fuzz target finds something, and when the tests leave anything
# behind: a file in the work tree, or anything in their temporary folder.
set -e
cd "$(dirname "$0")/.."
plain=no
[ "$1" = "--plain" ] && plain=yes
sh scripts/install-deps.sh
root=$(pwd)
# Tests at once: one per processor, or CTEST_PARALLEL_LEVEL on a shared machine.
jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
status=0
# Each stage says when it starts and how long it took, to keep an eye on CI's time.
stage() {
    name=$1
    shift
    echo "== $name"
    started=$(date +%s)
    CTEST_PARALLEL_LEVEL=$jobs "$@" || {
        echo "== $name: FAILED" >&2
        status=1
    }
    echo "== $name: $(($(date +%s) - started)) s"
}
# The whole suite, in the locale given if any.
suite() {
    (
        cd build
        if [ -n "${1:-}" ]; then
            export LC_ALL="$1" LANG="$1"
        fi
        dbus-run-session -- ctest --output-on-failure -j "$jobs"
    )
}

stage "Build with warnings as errors" sh scripts/build.sh -DBRUMACAST_WERROR=ON
[ $status -eq 0 ] || exit 1
before=$(git status --porcelain --untracked-files=all)
TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/brumacast-suite-XXXXXX")
export TMPDIR
stage "The whole suite" suite
stage "The whole suite in French" suite fr_FR.UTF-8

if [ $plain = no ]; then
    stage "AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer: the whole suite" \
        sh scripts/sanitize.sh address
    stage "ThreadSanitizer: the threaded tests" sh scripts/sanitize.sh thread
    stage "Fuzzing: each target for a minute" sh scripts/fuzz.sh 60
fi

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
