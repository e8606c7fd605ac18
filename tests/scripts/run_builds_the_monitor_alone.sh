#!/bin/sh
# The run command's build: the monitor with what it needs to run (its alarm sounds, its English
# translation) and the port check the run command asks, and none of the tests, benchmarks, fuzz
# targets or tools the test command builds.
#   run_builds_the_monitor_alone.sh <source folder> <build folder (Ninja)>
set -e
source=$1
build=$2
step=$(grep 'scripts/build\.sh' "$source/scripts/run.sh")
case "$step" in
*"--target Brumacast"*) ;;
*)
    echo "The run command builds every target: $step"
    exit 1
    ;;
esac
commands=$(ninja -C "$build" -t commands Brumacast)
status=0
for needed in Brumacast_en.qm makesounds headport; do
    if ! echo "$commands" | grep -q "$needed"; then
        echo "Building the monitor alone does not make $needed, which it needs to run"
        status=1
    fi
done
others=$(echo "$commands" | grep -oE '(tests|bench|fuzz|tools)/[^ ]*CMakeFiles/[^ /]*' |
    grep -v '^tools/\(makesounds\|headport\)/' | sort -u || true)
if [ -n "$others" ]; then
    echo "Building the monitor alone builds more than it needs:"
    echo "$others"
    status=1
fi
exit $status
