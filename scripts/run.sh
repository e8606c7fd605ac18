#!/bin/sh
# Installs what is missing (through sudo, or it says what to run as root), then builds the
# monitor alone and starts it as the user who runs it. With no serial port mapped in
# ports.conf it starts in simulation mode (/Sim=1); without a display it runs on a virtual one
# (Xvfb).
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh --run
if [ -e build ] && [ ! -w build ]; then
    echo "build/ belongs to another user (built as root?): remove it, or run as that user." >&2
    exit 1
fi
# The monitor and what it needs to run (its sounds, its English translation), not the tests,
# benchmarks and tools: those are the test command's (scripts/test.sh builds everything).
sh scripts/build.sh --target Brumacast
ports="${XDG_CONFIG_HOME:-$HOME/.config}/Brumacast/ports.conf"
set --
if ! grep -qs '^COM[0-9]*=' "$ports"; then
    set -- /Sim=1
fi
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
    echo "No display: running on a virtual X display (xvfb-run)."
    exec xvfb-run -a ./build/Brumacast "$@"
fi
exec ./build/Brumacast "$@"
