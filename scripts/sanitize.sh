#!/bin/sh
# Builds the tests with sanitizers and runs them; any report fails the run.
#   scripts/sanitize.sh address   AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer
#                                 over the whole suite, built in build-asan/
#   scripts/sanitize.sh thread    ThreadSanitizer over the threaded tests (sensor link, window,
#                                 shutdown, power events, configuration, automation server, web
#                                 publishing: the keyring's worker and the upload thread), in
#                                 build-tsan/
# Further arguments go to ctest, e.g. `scripts/sanitize.sh thread -R ComThread`.
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
kind=${1:-}
[ $# -gt 0 ] && shift
case "$kind" in
address)
    folder=build-asan
    sanitize=address,undefined
    labels=
    ;;
thread)
    folder=build-tsan
    sanitize=thread
    labels='^(sensorlink|monitor|dialogs|observatory|webpublish)$'
    ;;
*)
    echo "usage: $0 address|thread [ctest arguments]" >&2
    exit 2
    ;;
esac

launcher=
if command -v ccache >/dev/null 2>&1; then
    launcher=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
cmake -S . -B "$folder" -G Ninja -DBRUMACAST_SANITIZE="$sanitize" -DBRUMACAST_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo $launcher
started=$(date +%s)
cmake --build "$folder"
echo "== build in $folder: $(($(date +%s) - started)) s"

# A report fails the test that made it, also one from the monitor run as a separate program
# (the tests' output is searched for reports); leaks are checked at every exit.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0"
# Qt, GLib and libdbus are not built with ThreadSanitizer: tsan.supp leaves out the calls they
# make themselves (their own synchronisation is invisible to the detector); every access made
# by our code is still checked. The programs start others by fork and exec (dbus-daemon, the
# relay program): die_after_fork=0 lets the child go on to its exec, and thread leaks are not
# reported since the in-between child of a double fork would report its parent's threads (our
# threads are std::thread: one never joined is a crash or a leak LeakSanitizer reports).
export TSAN_OPTIONS="suppressions=$root/scripts/sanitizers/tsan.supp:die_after_fork=0:report_thread_leaks=0:second_deadlock_stack=1:history_size=4:print_suppressions=0"

cd "$folder"
jobs=${CTEST_PARALLEL_LEVEL:-3}
if [ -n "$labels" ]; then
    set -- -L "$labels" "$@"
fi
dbus-run-session -- ctest --output-on-failure -j "$jobs" "$@"
